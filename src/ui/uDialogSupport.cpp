/*
 * Builds small preset widgets for dialogs; a parent, when given, owns and deletes them.
 */
#include "ui/uDialogSupport.h"

#include <QLabel>
#include <QPushButton>

namespace vorsa {

QPushButton* dialogButton(QWidget* parent, const char* sObjectName, bool bDefault) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(sObjectName));
  // Buttons in a QDialog are auto-default, so a focused one would answer Return unless this is
  // switched off.
  if (bDefault) b->setDefault(true);
  else b->setAutoDefault(false);
  return b;
}

QLabel* boldLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

}  // namespace vorsa
