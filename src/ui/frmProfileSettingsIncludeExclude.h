// The data-selection dialog: a checkable tree of the source folder (the file
// system model behind a proxy that asks TDataSelection for every tick), whose
// ticks become the entries of the editor's include or exclude list.
#pragma once

#include <QDialog>
#include <QIdentityProxyModel>

#include <string>

#include "run/uDataSelection.h"

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

namespace vorsa {

// Adds a check box to every entry of the file system model; folders that are
// links are not opened (the listing never follows them either).
class TCheckableFileProxy : public QIdentityProxyModel {
  Q_OBJECT
public:
  TCheckableFileProxy(QFileSystemModel& aModel, TDataSelection& aSelection, QObject* parent = nullptr);
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool hasChildren(const QModelIndex& parent) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  // The path of an entry below the selection's root ("" for the root or outside it).
  std::string relativePath(const QModelIndex& index) const;
  void refreshAll();

private:
  void refreshBelow(const QModelIndex& parent);
  QFileSystemModel& FaModel;
  TDataSelection& FaSelection;
};

class TfrmProfileSettingsIncludeExclude : public QDialog {
  Q_OBJECT
public:
  explicit TfrmProfileSettingsIncludeExclude(QWidget* parent = nullptr);
  ~TfrmProfileSettingsIncludeExclude() override;

  // sSourceDir: the editor's source folder; the tree shows it when it exists,
  // else the desktop folder. sCaption: the caption of the list being edited.
  void prepare(const std::string& sSourceDir, const std::string& sFieldText, bool bInclude, const QString& sCaption);
  // The list for the field (valid after "OK").
  std::string resultText() const { return FaSelection.resultText(); }
  bool loaded() const { return FbLoaded; }

  void retranslate();

  // For tests.
  QTreeView* tree() const { return FtvTree; }
  TCheckableFileProxy* proxy() const { return FpProxy; }
  QFileSystemModel* fileModel() const { return FpModel; }
  QPushButton* okButton() const { return FbtnOk; }
  QModelIndex indexOf(const std::string& sPath) const;

protected:
  void changeEvent(QEvent* event) override;

private:
  void onLoaded(const QString& sPath);

  TDataSelection FaSelection;
  QFileSystemModel* FpModel = nullptr;
  TCheckableFileProxy* FpProxy = nullptr;
  QString FsRoot;
  QString FsCaption;
  bool FbLoaded = false;
  QLabel* FlblCaption = nullptr;
  QLabel* FlblPath = nullptr;
  QLabel* FlblBusy = nullptr;
  QLabel* FlblHint = nullptr;
  QTreeView* FtvTree = nullptr;
  QPushButton* FbtnOk = nullptr;
  QPushButton* FbtnCancel = nullptr;
};

}  // namespace vorsa
