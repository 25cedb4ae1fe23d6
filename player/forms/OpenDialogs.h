// The small open dialogs: URL (TForm4), DVD (TForm6), Blu-ray (TForm10) and
// the input type of a dropped file (TForm7). Each is modal and made for one
// use; only its "Open" button gives a result.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QButtonGroup;
class QLineEdit;
class QGroupBox;

// A dialog with a "2D / side by side / top-bottom" radio group and an open button.
class TLayoutDialog : public QDialog {
    Q_OBJECT
  public:
    // The layout of the checked radio item, or 0 unless "Open" closed the dialog.
    uint32_t layout() const { return opened_ ? layout_ : 0; }
    bool opened() const { return opened_; }
    QButtonGroup* radioGroup() const { return radio_; }

  protected:
    TLayoutDialog(QWidget* parent, const QString& caption, const QString& groupTitle,
                  const QString& firstItem, int columns);
    QGroupBox* group() const { return group_; }
    // Called by the open button before the dialog closes.
    virtual void Accept();

  private:
    QGroupBox* group_;
    QButtonGroup* radio_;
    uint32_t layout_ = 0;
    bool opened_ = false;
};

// "Open URL...".
class TForm4 : public TLayoutDialog {
    Q_OBJECT
  public:
    explicit TForm4(QWidget* parent = nullptr);
    // Empty unless "Open" closed the dialog.
    QString url() const;
    QLineEdit* Edit1() const { return edit_; }

  private:
    QLineEdit* edit_;
};

// A folder dialog: "Path:" with "Browse".
class TFolderDialog : public TLayoutDialog {
    Q_OBJECT
  public:
    QLineEdit* Edit1() const { return edit_; }
    // The folder, empty unless "Open" closed the dialog.
    QString path() const;

  protected:
    TFolderDialog(QWidget* parent, const QString& caption, const QString& groupTitle);

  private:
    void Browse();
    QLineEdit* edit_;
};

// "Open DVD".
class TForm6 : public TFolderDialog {
    Q_OBJECT
  public:
    explicit TForm6(QWidget* parent = nullptr);
};

// "Open Blu-Ray".
class TForm10 : public TFolderDialog {
    Q_OBJECT
  public:
    explicit TForm10(QWidget* parent = nullptr);
    // The disc's main playlist: the folder followed by "/BDMV/PLAYLIST/00000.mpls",
    // empty unless "Open" closed the dialog.
    QString playlistFile() const;
};

// The input type of a file opened without one.
class TForm7 : public TLayoutDialog {
    Q_OBJECT
  public:
    explicit TForm7(QWidget* parent = nullptr);
};
