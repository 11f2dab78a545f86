// The tips strip under the list: "Wussten Sie schon ...", one tip at a time,
// "«" and "»" step through them, "x" hides the strip.
#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace vorsa {

class TTipsStrip : public QWidget {
  Q_OBJECT
public:
  explicit TTipsStrip(QWidget* parent = nullptr);
  void retranslate();
  int tip() const { return FiTip; }
  void step(int iDelta);

signals:
  void closeRequested();

private:
  QLabel* FlblTitle = nullptr;
  QLabel* FlblTip = nullptr;
  QToolButton* FbtnPrevious = nullptr;
  QToolButton* FbtnNext = nullptr;
  QToolButton* FbtnClose = nullptr;
  int FiTip = 0;
};

}  // namespace vorsa
