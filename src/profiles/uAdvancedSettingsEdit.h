// The advanced profile settings without widgets: the file-handling switches,
// the two program lists (before and after a run) with their rows and
// in-place values, and the removable-drive trigger. It edits the editor's
// profile in place and can put back what the dialog found when it opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profiles/_shared_variables.h"

namespace vorsa {

// The value rows below a program, in the order the list shows them.
enum TProgramRow { prParameters, prDelay, prForce, prWait, prShowMode };

// One of the two program lists. Rows hold their values typed: a parameter is
// never the placeholder text, a delay is a number, the flags are booleans.
class TProgramListEdit {
public:
  TProgramListEdit(std::vector<TRunAppBeforeAfter>& aPrograms, TRunAppOn aOn);

  TRunAppOn kind() const { return FaOn; }
  int count() const { return int(FaPrograms.size()); }
  const TRunAppBeforeAfter& at(int i) const { return FaPrograms[size_t(i)]; }
  // "before": parameters, delay, wait, display mode; "after" also force, after the delay.
  std::vector<TProgramRow> rows() const;
  static std::string rowCaption(TProgramRow aRow);
  static std::string rowHint(TProgramRow aRow);  // the display mode's lists the three names
  // The value as the row shows it ("True"/"False", the mode's name, digits);
  // an empty parameter shows nothing (the view draws the placeholder).
  std::string valueText(int i, TProgramRow aRow) const;
  // The choices of a drop-down row; empty for a text row.
  static std::vector<std::string> choices(TProgramRow aRow);

  // A new program with the new-entry values; its index.
  int add(const std::string& sPath);
  // Another file for the program; the error text when refused.
  std::string setPath(int i, const std::string& sPath);
  // A row's new text; the error text when refused (a comma the list file cannot hold).
  std::string setValue(int i, TProgramRow aRow, const std::string& sText);
  void remove(int i);
  bool canMoveUp(int i) const { return i > 0 && i < count(); }
  bool canMoveDown(int i) const { return i >= 0 && i + 1 < count(); }
  int moveUp(int i);    // the new index
  int moveDown(int i);
  // A program dragged onto another row moves one place towards it: down when
  // the row lies below, up when above. The new index.
  int dropOnto(int iDragged, int iTarget);
  // Appends a copy of a program from either list, field by field (a program
  // copied from "before" waits as it did and is not forced).
  int paste(const TRunAppBeforeAfter& aProgram);
  void clear() { FaPrograms.clear(); }

private:
  std::vector<TRunAppBeforeAfter>& FaPrograms;
  TRunAppOn FaOn;
};

// Why a program field cannot be stored, in the current language; empty when it can.
std::string programFieldProblem(const std::string& sText);

class TAdvancedSettingsEdit {
public:
  // Works on the editor's profile; the dialog opens with a snapshot to restore.
  explicit TAdvancedSettingsEdit(TProfileSettings& aSettings);
  void open();
  void cancel();  // puts back what open() found

  TProfileSettings& settings() { return FaSettings; }
  TProgramListEdit& before() { return FaBefore; }
  TProgramListEdit& after() { return FaAfter; }

  // File handling.
  bool tryToOverwriteEnabled() const { return FaSettings.bCopyProtectedFiles; }
  void setCopyProtectedFiles(bool bOn);  // clears "try to overwrite" either way
  // Ticking an age bound with no date yet takes the day given (the start of today).
  void setIgnoreOlderThan(bool bOn, int64_t iToday);
  void setIgnoreNewerThan(bool bOn, int64_t iToday);

  // Removable drives: the drives of the source and destination folders (mount
  // points; empty when a folder lies on no drive of its own).
  std::string sourceDrive() const;
  std::string destinationDrive() const;
  enum TDriveChoice { dcNone, dcSource, dcDestination };
  TDriveChoice driveChoice() const;
  // Choosing a drive fills an empty volume-name field with the drive's label.
  void setDriveChoice(TDriveChoice aChoice, const std::string& sLabelOfDrive);
  bool diskNameBoxEnabled() const { return driveChoice() != dcNone; }
  bool diskNameFieldEnabled() const { return diskNameBoxEnabled() && FaSettings.bDiskNameObligation; }
  // The example under a radio: the drive first, then the other folder.
  std::string driveExample(TDriveChoice aFor) const;

  // Reset links.
  void resetFileHandling();
  void resetPrograms();
  void resetDrive();
  void resetAll();

private:
  TProfileSettings& FaSettings;
  TProgramListEdit FaBefore;
  TProgramListEdit FaAfter;
  std::optional<TProfileSettings> FaSnapshot;
};

}  // namespace vorsa
