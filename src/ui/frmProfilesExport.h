// "Profile exportieren": tick profiles (step 1), choose how the file is named
// and save (step 2). The text and the proposed name come from the engine
// (uProfileExchange); this window only collects the choices.
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;

namespace vorsa {

class TfrmProfilesExport : public QDialog {
  Q_OBJECT
public:
  explicit TfrmProfilesExport(QWidget* pParent = nullptr);

  void retranslate();
  // Escape, the close box and "Abbrechen" (and silent mode's close) ask first once a step was changed.
  void reject() override;
  // Rebuilds the list from the store and goes to step 1 (each showing).
  void prepare();
  std::vector<std::string> tickedNames() const;

  const std::vector<QCheckBox*>& profileBoxes() const { return FaBoxes; }
  QPushButton* nextButton() const { return FbtnNext; }
  QPushButton* backButton() const { return FbtnBack; }
  QRadioButton* byNameChoice() const { return FrbByName; }
  QCheckBox* passwordsBox() const { return FcbPasswords; }
  int page() const;

  // Asks for the file (the save dialog); tests answer it from here.
  static std::function<QString(QWidget* pParent, const QString& sProposal, const QString& sFilter)>& chooseFile();

protected:
  void changeEvent(QEvent* pEvent) override;

private:
  void goTo(int iPage);
  void next();
  void save();
  void updateNext();

  QGroupBox* FpStep = nullptr;
  QStackedWidget* FpPages = nullptr;
  QLabel* FlblList = nullptr;
  QWidget* FpBoxHolder = nullptr;
  QVBoxLayout* FpBoxLayout = nullptr;
  std::vector<QCheckBox*> FaBoxes;
  QLabel* FlblFinish = nullptr;
  QRadioButton* FrbByDate = nullptr;
  QRadioButton* FrbByName = nullptr;
  QCheckBox* FcbPasswords = nullptr;
  QPushButton* FbtnBack = nullptr;
  QPushButton* FbtnNext = nullptr;
  QPushButton* FbtnCancel = nullptr;
  bool FbSaved = true;
};

// Shows the dialog modally (not while it is already shown).
void showProfilesExport(QWidget* pParent);

}  // namespace vorsa
