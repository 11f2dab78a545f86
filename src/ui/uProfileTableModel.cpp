/*
 * Feeds a Qt view from a private copy of the profile rows. refresh copies the visible rows from
 * FaModel inside a model reset, and later row lookups use that copy, while FaModel still supplies
 * the cell texts and takes the sort order. FaModel is held by reference and must outlive this
 * object.
 */
#include "ui/uProfileTableModel.h"

#include <QMimeData>

#include <set>

#include "common/_functions_string_utils.h"
#include "run/_functions_paths.h"
#include "shell/uMainFormTexts.h"
#include "ui/uUiSupport.h"

namespace vorsa {

TProfileTableModel::TProfileTableModel(TProfileListModel& model, QObject* parent)
    : QAbstractTableModel(parent), FaModel(model) {}

void TProfileTableModel::refresh() {
  beginResetModel();
  FaRows = FaModel.visibleRows();
  endResetModel();
}

// Updates the state flags in place, without a reset, so the view keeps its selection and scroll
// position. Rows are matched by exact name; one that FaModel no longer has keeps its old flags
// until refresh.
void TProfileTableModel::refreshRowStates() {
  const std::vector<TProfileRow>& all = FaModel.allRows();
  for (TProfileRow& r : FaRows)
    for (const TProfileRow& a : all)
      if (a.sName == r.sName) {
        r.bRunning = a.bRunning;
        r.bErrorFlag = a.bErrorFlag;
        r.bPaused = a.bPaused;
      }
  if (!FaRows.empty()) emit dataChanged(index(0, 0), index(int(FaRows.size()) - 1, 0), {Qt::DecorationRole});
}

// The pointer leads into FaRows and is invalid after the next refresh. Out-of-range rows give
// null, including the -1 of an invalid index, which data relies on.
const TProfileRow* TProfileTableModel::rowAt(int iRow) const {
  return iRow >= 0 && iRow < int(FaRows.size()) ? &FaRows[size_t(iRow)] : nullptr;
}

// Ignores case and returns the first match, or -1, which rowAt turns into null.
int TProfileTableModel::rowOf(const std::string& sName) const {
  for (size_t i = 0; i < FaRows.size(); ++i)
    if (sameTextNoCase(FaRows[i].sName, sName)) return int(i);
  return -1;
}

// A valid parent has no children, which keeps the table flat.
int TProfileTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FaRows.size()); }

int TProfileTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kProfileColumnCount; }

QVariant TProfileTableModel::data(const QModelIndex& index, int role) const {
  const TProfileRow* row = rowAt(index.row());
  if (!row) return {};
  const auto column = TProfileColumn(index.column());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return toDisplay(FaModel.cellText(*row, column));
    case Qt::DecorationRole:
      return column == pcName ? QVariant(rowIconPicture(rowIcon(*row))) : QVariant();
    case Qt::ToolTipRole:
      if (column == pcSource) return toDisplay(expandPathVariables(row->sSourceDir));
      if (column == pcDestination) return toDisplay(expandPathVariables(row->sDestinationDir));
      return {};
    default:
      return {};
  }
}

QVariant TProfileTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kProfileColumnCount)
    return {};
  return qtx(mainFormTexts().aColumns[size_t(section)]);
}

Qt::ItemFlags TProfileTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void TProfileTableModel::sort(int column, Qt::SortOrder order) {
  FaModel.setSort(column, order == Qt::AscendingOrder);
  refresh();
}

QStringList TProfileTableModel::mimeTypes() const { return {QString::fromLatin1(kProfilesMimeType)}; }

QMimeData* TProfileTableModel::mimeData(const QModelIndexList& indexes) const {
  // The view passes one index per cell, so the set reduces several cells of a row to one entry and
  // puts the names in row order.
  std::set<int> rows;
  for (const QModelIndex& i : indexes) rows.insert(i.row());
  QStringList names;
  // Base64 keeps line breaks and non-Latin letters in a name from disturbing the newline-separated
  // list: "A" and "B" become "QQ==" and "Qg==" on two lines.
  for (int r : rows)
    if (const TProfileRow* row = rowAt(r)) names << QString::fromLatin1(QByteArray::fromStdString(row->sName).toBase64());
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kProfilesMimeType), names.join(QLatin1Char('\n')).toLatin1());
  return mime;
}

}  // namespace vorsa
