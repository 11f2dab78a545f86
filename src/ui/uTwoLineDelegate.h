// List entries drawn as a bold name with a subtitle below and an icon at the
// left, on alternating row colours (the editor's mode and priority lists).
#pragma once

#include <QStyledItemDelegate>

namespace vorsa {

// The subtitle is the item's data under this role.
inline constexpr int kSubtitleRole = Qt::UserRole + 1;

class TTwoLineDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace vorsa
