// Facts about the file system a path lies on.
#pragma once

#include <string>

namespace vorsa {

bool isNetworkFileSystem(const std::string& sPath);    // nfs, cifs/smb3, sshfs and other fuse network file systems
bool isRemovableFileSystem(const std::string& sPath);  // block device with the removable flag or on a USB bus

}  // namespace vorsa

namespace vorsa {

// The mount point holding a path (deepest existing ancestor), "" when unknown.
std::string mountPointOf(const std::string& sPath);
bool isMountPoint(const std::string& sPath);
// The drive a folder lies on, as a mount point without a trailing "/": the
// deepest of the mount point holding it (not "/"), an /etc/fstab mount point
// above it, and the place a desktop mounts drives at (/media/<user>/<name>,
// /run/media/<user>/<name>, /mnt/<name>), mounted now or not. "" for a folder
// of the root file system or a relative path.
std::string driveRootOf(const std::string& sPath);
// True when the path lies below a place where a drive is expected to be
// mounted (an /etc/fstab entry, /media/<user>/<name>, /run/media/<user>/<name>,
// /mnt/<name>) that is not mounted now: such a folder must never be created.
bool isBelowAbsentMount(const std::string& sPath);
// The mount of the folder is present and statvfs works on it.
bool isDriveReady(const std::string& sPath);
// The file system label of the path's mount; else the last name of a
// /media/<user>/<label> mount point; else "".
std::string volumeLabelOf(const std::string& sPath);
// The label of the file system that sDevice brings at sMountPoint: asked of
// the mounted file system only when sMountPoint is mounted now, else of the
// device node (libblkid); else the last name of a /media/<user>/<label> or
// /run/media/<user>/<label> mount point; else "".
std::string volumeLabelOfMount(const std::string& sMountPoint, const std::string& sDevice);

}  // namespace vorsa
