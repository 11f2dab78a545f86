// The profile list as a Qt item model: a thin adapter over the engine's
// TProfileListModel, shared by the report view and the icon and list views.
#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "shell/_functions_main_form.h"

namespace vorsa {

inline constexpr const char* kProfilesMimeType = "application/x-vorsa-profiles";

class TProfileTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TProfileTableModel(TProfileListModel& model, QObject* parent = nullptr);

  // Takes the engine model's visible rows anew.
  void refresh();
  // Repaints the rows in place (run state, error marks) without a reset.
  void refreshRowStates();
  const TProfileRow* rowAt(int iRow) const;
  int rowOf(const std::string& sName) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void sort(int column, Qt::SortOrder order) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

private:
  TProfileListModel& FaModel;
  std::vector<TProfileRow> FaRows;
};

}  // namespace vorsa
