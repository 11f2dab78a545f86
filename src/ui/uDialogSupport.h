// Small pieces the editor's dialogs share.
#pragma once

class QLabel;
class QPushButton;
class QWidget;

namespace vorsa {

// A dialog button with its object name; the default one answers Return, the
// others never do.
QPushButton* dialogButton(QWidget* parent, const char* sObjectName, bool bDefault = false);
// A label in bold type.
QLabel* boldLabel(QWidget* parent);

// Shows a wizard T (with prepare()) modally, never twice at once.
template <class T>
void showModalOnce(QWidget* pParent) {
  static bool shown = false;
  if (shown) return;
  shown = true;
  T w(pParent);
  w.prepare();
  w.exec();
  shown = false;
}

}  // namespace vorsa
