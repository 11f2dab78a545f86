// The archive options of the two compressing modes: type, threads, level,
// sizes, the zip method and encryption, the 7z switches, the password typed
// twice and the archive name. A thin view over TArchiveOptionsEdit.
#pragma once

#include <QDialog>

#include <array>
#include <string>

#include "copy/uArchiveOptionsEdit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QToolButton;

namespace vorsa {

class TfrmProfileSettingsArchiveOptions : public QDialog {
  Q_OBJECT
public:
  TfrmProfileSettingsArchiveOptions(TProfileSettings& aSettings, QWidget* parent = nullptr);

  // Every showing: a snapshot for "Abbrechen", the controls filled, the first page.
  void prepare(const std::string& sProfileName);
  bool changed() const { return FbChanged; }
  TArchiveOptionsEdit& edit() { return FaEdit; }

  void retranslate();
  void accept() override;  // "OK", Escape and the title bar keep the values
  void reject() override;  // "Abbrechen" puts back what the dialog found

  // For tests and the screenshots.
  QTabWidget* pages() const { return FpTabs; }
  QRadioButton* typeRadio(bool b7z) const { return b7z ? Frb7z : FrbZip; }
  QSlider* threadsSlider() const { return FslThreads; }
  QSlider* levelSlider() const { return FslLevel; }
  QLabel* threadsLabel() const { return FlblThreadsValue; }
  QLineEdit* passwordEdit(int i) const { return i == 0 ? FedPassword : FedRepeat; }
  QLabel* mismatchLabel() const { return FlblMismatch; }
  QPushButton* okButton() const { return FbtnOk; }
  QComboBox* nameKindBox() const { return FcbNameKind; }
  QLineEdit* maskEdit() const { return FedMask; }
  QLabel* exampleLabel() const { return FlblExampleValue; }
  QComboBox* encryptionBox() const { return FcbEncryption; }

protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  QWidget* makeGeneralPage();
  QWidget* makeZipPage();
  QWidget* make7zPage();
  QWidget* makeNamePage();
  void fill();
  void update();
  void touched();

  TArchiveOptionsEdit FaEdit;
  std::string FsProfileName;
  bool FbFilling = false;
  bool FbChanged = false;

  QTabWidget* FpTabs = nullptr;
  QPushButton* FbtnOk = nullptr;
  QPushButton* FbtnCancel = nullptr;
  QRadioButton* FrbZip = nullptr;
  QRadioButton* Frb7z = nullptr;
  QLabel* FlblZipHint = nullptr;
  QLabel* Flbl7zHint = nullptr;
  QLabel* FlblThreads = nullptr;
  QSlider* FslThreads = nullptr;
  QLabel* FlblThreadsValue = nullptr;
  QLabel* FlblLevel = nullptr;
  QSlider* FslLevel = nullptr;
  QLabel* FlblLevelValue = nullptr;
  QLabel* FlblDictionary = nullptr;
  QLineEdit* FedDictionary = nullptr;
  QLabel* FlblDictionaryUnit = nullptr;
  QLabel* FlblVolume = nullptr;
  QLineEdit* FedVolume = nullptr;
  QLabel* FlblVolumeUnit = nullptr;
  QLabel* FlblMethod = nullptr;
  QComboBox* FcbMethod = nullptr;
  QLabel* FlblMethodDescription = nullptr;
  QLabel* FlblEncryption = nullptr;
  QComboBox* FcbEncryption = nullptr;
  QLabel* FlblEncryptionDescription = nullptr;
  QLabel* FlblFileTimes = nullptr;
  QLabel* FlblHeader = nullptr;
  std::array<QCheckBox*, 5> FaSwitches{};  // create, modify, access time; compress, encrypt header
  QLabel* FlblPassword = nullptr;
  QLineEdit* FedPassword = nullptr;
  QLabel* FlblRepeat = nullptr;
  QLineEdit* FedRepeat = nullptr;
  QLabel* FlblMismatch = nullptr;
  QLabel* FlblPasswordNote = nullptr;
  QLabel* FlblNameKind = nullptr;
  QComboBox* FcbNameKind = nullptr;
  QLabel* FlblMask = nullptr;
  QLineEdit* FedMask = nullptr;
  QToolButton* FbtnMaskHelp = nullptr;
  QLabel* FlblExample = nullptr;
  QLabel* FlblExampleValue = nullptr;
};

}  // namespace vorsa
