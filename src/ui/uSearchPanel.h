// The collapsible "Profil suchen" panel: six field boxes, the case box and the
// search word. It only reports its state; the engine's model filters.
#pragma once

#include <QWidget>

#include <array>

#include "profiles/uGlobalSettings.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vorsa {

class TSearchPanel : public QWidget {
  Q_OBJECT
public:
  explicit TSearchPanel(QWidget* parent = nullptr);
  TSearchOptions options() const;
  void setOptions(const TSearchOptions& options);
  void retranslate();
  QLineEdit* wordEdit() const { return FedWord; }

signals:
  void changed();

private:
  QLabel* FlblTitle = nullptr;
  std::array<QCheckBox*, 7> FaBoxes{};
  QLabel* FlblWord = nullptr;
  QLineEdit* FedWord = nullptr;
};

}  // namespace vorsa
