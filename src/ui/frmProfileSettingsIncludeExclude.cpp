/*
 * Shows a folder as a tree with check boxes and turns the ticks into list text. prepare picks the
 * root folder, hands it with the field text to the selection object and builds a new file system
 * model with a proxy on top. The tree talks to the proxy, which asks the selection for ticks and
 * passes clicks back to it. Dialog and proxy share that one selection, so resultText reads what
 * the clicks left there. Folders load in the background, and both buttons stay disabled until
 * onLoaded sees the root folder.
 */
#include "ui/frmProfileSettingsIncludeExclude.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/_functions_files.h"
#include "profiles/_functions_profiles.h"
#include "profiles/uProfileEditTexts.h"
#include "text/lang_tables.h"
#include "ui/uDialogSupport.h"
#include "ui/uUiSupport.h"

namespace vorsa {

// ---- TCheckableFileProxy -------------------------------------------------------------

TCheckableFileProxy::TCheckableFileProxy(QFileSystemModel& aModel, TDataSelection& aSelection, QObject* parent)
    : QIdentityProxyModel(parent), FaModel(aModel), FaSelection(aSelection) {
  // Model and selection are held by reference and not owned, so both have to outlive the proxy's
  // use.
  setSourceModel(&aModel);
}

std::string TCheckableFileProxy::relativePath(const QModelIndex& index) const {
  const std::string root = FaSelection.root();
  const std::string path = QFile::encodeName(FaModel.filePath(mapToSource(index))).toStdString();
  // The closing slash stops a sibling from matching: with root "/home/a", "/home/a/docs/x" gives
  // "docs/x", while "/home/abc" gives "". Root "/" already ends in one and must not become "//".
  const std::string prefix = root == "/" ? root : root + "/";
  if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return {};
  return path.substr(prefix.size());
}

// A ticked and a covered entry look the same here; the difference shows in flags, where a covered
// one cannot be clicked. An empty QVariant for the check state means that no box is drawn, which
// is the case for the root and anything outside it.
QVariant TCheckableFileProxy::data(const QModelIndex& index, int role) const {
  if (role != Qt::CheckStateRole || index.column() != 0) return QIdentityProxyModel::data(index, role);
  const std::string rel = relativePath(index);
  if (rel.empty()) return {};
  switch (FaSelection.tickOf(rel, FaModel.isDir(mapToSource(index)))) {
    case tsTicked:
    case tsCovered: return Qt::Checked;
    case tsPartial: return Qt::PartiallyChecked;
    case tsNone: break;
  }
  return Qt::Unchecked;
}

Qt::ItemFlags TCheckableFileProxy::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QIdentityProxyModel::flags(index);
  if (index.column() != 0) return f;
  const std::string rel = relativePath(index);
  // What a mask or a ticked folder above selects cannot be cleared on its own.
  if (!rel.empty() && FaSelection.tickOf(rel, FaModel.isDir(mapToSource(index))) != tsCovered)
    f |= Qt::ItemIsUserCheckable;
  return f;
}

bool TCheckableFileProxy::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || index.column() != 0) return QIdentityProxyModel::setData(index, value, role);
  const std::string rel = relativePath(index);
  if (rel.empty()) return false;
  // A partial state (1) counts as a tick just like a full one (2); just 0 clears.
  const bool ticked = value.toInt() != Qt::Unchecked;
  // When the selection refuses the change, false is returned and no tick is redrawn.
  if (!FaSelection.setTicked(rel, FaModel.isDir(mapToSource(index)), ticked)) return false;
  refreshAll();  // folders above show partial ticks, entries below their cover
  return true;
}

bool TCheckableFileProxy::hasChildren(const QModelIndex& parent) const {
  if (parent.isValid() && FaModel.fileInfo(mapToSource(parent)).isSymLink()) return false;
  return QIdentityProxyModel::hasChildren(parent);
}

// The file system model reads a folder on demand through fetchMore, so refusing here keeps a
// link's target from being listed, while hasChildren takes away the expander.
bool TCheckableFileProxy::canFetchMore(const QModelIndex& parent) const {
  if (parent.isValid() && FaModel.fileInfo(mapToSource(parent)).isSymLink()) return false;
  return QIdentityProxyModel::canFetchMore(parent);
}

// One dataChanged range can cover rows of a single parent only, hence the recursion per folder.
// rowCount knows just the rows read so far, so this walks loaded folders and triggers no further
// reading. An empty folder returns early because it has no last row to name.
void TCheckableFileProxy::refreshBelow(const QModelIndex& parent) {
  const int rows = rowCount(parent);
  if (rows == 0) return;
  emit dataChanged(index(0, 0, parent), index(rows - 1, 0, parent), {Qt::CheckStateRole});
  for (int r = 0; r < rows; ++r) {
    const QModelIndex child = index(r, 0, parent);
    if (FaModel.isDir(mapToSource(child))) refreshBelow(child);
  }
}

// Starts below the root, as the root itself has no check box.
void TCheckableFileProxy::refreshAll() {
  const QModelIndex root = mapFromSource(FaModel.index(FaModel.rootPath()));
  refreshBelow(root);
}

// ---- TfrmProfileSettingsIncludeExclude -------------------------------------------------

TfrmProfileSettingsIncludeExclude::TfrmProfileSettingsIncludeExclude(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmProfileSettingsIncludeExclude"));
  setModal(true);
  FlblCaption = boldLabel(this);
  FlblPath = new QLabel(this);
  FlblPath->setObjectName(QStringLiteral("lblPath"));
  FlblBusy = new QLabel(this);
  FlblBusy->setObjectName(QStringLiteral("lblBusy"));
  FlblHint = new QLabel(this);
  FlblHint->setWordWrap(true);
  FlblHint->setEnabled(false);
  FtvTree = new QTreeView(this);
  FtvTree->setObjectName(QStringLiteral("tvData"));
  FbtnOk = dialogButton(this, "btnOk", true);
  FbtnCancel = dialogButton(this, "btnCancel");
  connect(FbtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(FbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(FlblBusy, 1);
  bottom->addWidget(FbtnOk);
  bottom->addWidget(FbtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FlblCaption);
  layout->addWidget(FlblPath);
  layout->addWidget(FtvTree, 1);
  layout->addWidget(FlblHint);
  layout->addLayout(bottom);
  retranslate();
  resize(560, 520);
}

TfrmProfileSettingsIncludeExclude::~TfrmProfileSettingsIncludeExclude() = default;

// Also called when loading starts and ends, since the busy text depends on FbLoaded.
void TfrmProfileSettingsIncludeExclude::retranslate() {
  const TDataSelectionTexts& t = dataSelectionTexts();
  setWindowTitle(qtx(t.sCaption));
  FlblBusy->setText(FbLoaded ? QString() : qtx(t.sBusy));
  FlblHint->setText(qtx(t.sMaskHint));
  FtvTree->setAccessibleName(qtx(t.sCaption));
  FbtnOk->setText(qtx(t.sOk));
  FbtnCancel->setText(qtx(messageDialogsButtons().sCancel));
}

void TfrmProfileSettingsIncludeExclude::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QDialog::changeEvent(event);
}

void TfrmProfileSettingsIncludeExclude::prepare(const std::string& sSourceDir, const std::string& sFieldText,
                                                bool bInclude, const QString& sCaption) {
  // The list caption without its colon.
  FsCaption = sCaption.trimmed();
  if (FsCaption.endsWith(QLatin1Char(':'))) FsCaption.chop(1);
  FlblCaption->setText(FsCaption);

  const std::string source = normalizeFolderPath(sSourceDir);
  const bool bSource = !source.empty() && directoryExists(source);
  QString root = bSource ? QFile::decodeName(QByteArray::fromStdString(source)) : QString();
  // Without a usable source folder the tree falls back to the desktop folder, and to the home
  // folder when that does not exist either.
  if (root.isEmpty()) {
    root = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!QDir(root).exists()) root = QDir::homePath();
  }
  // Kept in cleaned form because onLoaded compares it with the cleaned path the model reports.
  FsRoot = QDir::cleanPath(root);
  // The selection must know its root before the proxy exists, because relativePath measures every
  // entry against it.
  FaSelection.begin(QFile::encodeName(FsRoot).toStdString(), bSource, sFieldText, bInclude);

  // A fresh model per showing: the tree is filled in the background and shows the field's lines as ticks.
  FtvTree->setModel(nullptr);
  // The view lets go first, then the proxy, then the model the proxy refers to.
  delete FpProxy;
  delete FpModel;
  FpModel = new QFileSystemModel(this);
  FpModel->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  FpModel->setReadOnly(true);
  FpProxy = new TCheckableFileProxy(*FpModel, FaSelection, this);
  FbLoaded = false;
  FbtnOk->setEnabled(false);
  FbtnCancel->setEnabled(false);
  FlblPath->setText(QStringLiteral("-"));
  connect(FpModel, &QFileSystemModel::directoryLoaded, this, &TfrmProfileSettingsIncludeExclude::onLoaded);
  const QModelIndex rootIndex = FpModel->setRootPath(FsRoot);
  FtvTree->setModel(FpProxy);
  FtvTree->setRootIndex(FpProxy->mapFromSource(rootIndex));
  FtvTree->setHeaderHidden(true);  // names only: the model's own headers and sizes are not in our languages
  // Has to follow setModel, as the columns belong to the model just set.
  for (int c = 1; c < FpModel->columnCount(); ++c) FtvTree->setColumnHidden(c, true);
  retranslate();
}

// Runs for each folder the model finishes reading. The first report of the root unlocks the
// dialog; other reports, such as an opened subfolder, just redraw the ticks so that the new rows
// show their state.
void TfrmProfileSettingsIncludeExclude::onLoaded(const QString& sPath) {
  if (FbLoaded || QDir::cleanPath(sPath) != FsRoot) {
    FpProxy->refreshAll();
    return;
  }
  FbLoaded = true;
  FlblPath->setText(FsRoot);
  FbtnOk->setEnabled(true);
  FbtnCancel->setEnabled(true);
  FpModel->sort(0, Qt::AscendingOrder);
  retranslate();
}

// Invalid before the first prepare, when there is no model yet.
QModelIndex TfrmProfileSettingsIncludeExclude::indexOf(const std::string& sPath) const {
  if (!FpModel) return {};
  return FpProxy->mapFromSource(FpModel->index(QFile::decodeName(QByteArray::fromStdString(sPath))));
}

}  // namespace vorsa
