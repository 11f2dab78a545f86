/*
 * Paints a list entry in two passes: the style draws the background and selection from an option
 * stripped of text and icon, then the painter adds the icon, the bold name and a smaller subtitle
 * read from kSubtitleRole. sizeHint() reserves room for this layout from the same margin and icon
 * constants, so a change to one method usually needs the other checked.
 */
#include "ui/uTwoLineDelegate.h"

#include <QApplication>
#include <QPainter>

namespace vorsa {

namespace {
constexpr int kMargin = 4;
constexpr int kIcon = 24;
}  // namespace

void TTwoLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QString name = opt.text;
  const QIcon icon = opt.icon;
  // Emptied after initStyleOption() has filled them, or the style would draw the name and icon a
  // second time beneath these.
  opt.text.clear();
  opt.icon = QIcon();
  if (index.row() % 2 == 1 && !(opt.state & QStyle::State_Selected))
    opt.backgroundBrush = opt.palette.alternateBase();
  const QWidget* w = opt.widget;
  QStyle* style = w ? w->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);

  painter->save();
  const bool bEnabled = opt.state & QStyle::State_Enabled;
  const QPalette::ColorGroup group = bEnabled ? QPalette::Normal : QPalette::Disabled;
  painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                : QPalette::Text));
  QRect r = opt.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
  if (!icon.isNull()) {
    // Centred in height: a row of 48 pixels leaves 40 inside the margins, so the icon starts (40 -
    // 24) / 2 = 8 below the top margin.
    icon.paint(painter, QRect(r.left(), r.top() + (r.height() - kIcon) / 2, kIcon, kIcon), Qt::AlignCenter,
               bEnabled ? QIcon::Normal : QIcon::Disabled);
    // Text then begins 4 + 24 + 8 = 36 pixels from the row's left edge; without an icon it begins
    // at 4.
    r.setLeft(r.left() + kIcon + kMargin * 2);
  }
  QFont bold = opt.font;
  bold.setBold(true);
  const QFontMetrics fmBold(bold);
  painter->setFont(bold);
  painter->drawText(QRect(r.left(), r.top(), r.width(), fmBold.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fmBold.elidedText(name, Qt::ElideRight, r.width()));
  QFont small = opt.font;
  // Only a size in points is scaled, 10 becoming 9; a font sized in pixels reports -1.
  small.setPointSizeF(small.pointSizeF() > 0 ? small.pointSizeF() * 0.9 : small.pointSizeF());
  const QFontMetrics fmSmall(small);
  painter->setFont(small);
  const QString subtitle = index.data(kSubtitleRole).toString();
  painter->drawText(QRect(r.left(), r.top() + fmBold.height() + 2, r.width(), fmSmall.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, fmSmall.elidedText(subtitle, Qt::ElideRight, r.width()));
  painter->restore();
}

QSize TTwoLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QFontMetrics fm(option.font);
  QFont bold = option.font;
  bold.setBold(true);
  const QString name = index.data(Qt::DisplayRole).toString();
  const QString subtitle = index.data(kSubtitleRole).toString();
  // The wider line plus 24 + 20 pixels: a name of 100 gives 144. paint() uses 40 of those 44
  // beside the text.
  const int width = std::max(QFontMetrics(bold).horizontalAdvance(name), fm.horizontalAdvance(subtitle)) + kIcon +
                    kMargin * 5;
  // Three times the height of a line, as the lists were drawn.
  return QSize(width, std::max(fm.height() * 3, kIcon + kMargin * 2));
}

}  // namespace vorsa
