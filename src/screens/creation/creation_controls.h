#pragma once

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class Studio;
struct Picture;

// A multi-line field that grows with its text between a least and a most number of lines. What
// the user types goes through `edited`, which returns the text the field keeps (a cut one).
class GrowingText : public QPlainTextEdit {
    Q_OBJECT
public:
    GrowingText(int least, int most, QWidget* parent = nullptr);

    std::function<QString(const QString&)> edited;
    void setLines(int least, int most);
    // Sets the text unless it is already shown, so the cursor stays where the user left it.
    void setTextIfChanged(const QString& text);

private:
    void fit();

    int least_;
    int most_;
    bool writing_ = false;
};

// The mode picker: one exclusive segment per choice; `chosen` runs on the user's click only.
class ModePicker : public QWidget {
    Q_OBJECT
public:
    ModePicker(const QStringList& labels, QWidget* parent = nullptr);
    std::function<void(int)> chosen;
    void setCurrent(int index);
    int current() const;

private:
    QButtonGroup* group_;
};

// A small labelled toggle; `toggled` runs on the user's click only.
class ToggleRow : public QWidget {
    Q_OBJECT
public:
    ToggleRow(const QString& label, QWidget* parent = nullptr);
    std::function<void(bool)> toggled;
    void setChecked(bool on);
    bool isChecked() const;
    QAbstractButton* button() const;

private:
    QCheckBox* box_;
};

// A small turning ring in the text colour, for progress on the panel's own background.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(14, 14); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int angle_ = 0;
    int timer_ = 0;
};

// One mixed picture: its thumbnail as a button that opens the large preview.
class MixThumb : public QAbstractButton {
    Q_OBJECT
public:
    MixThumb(Studio& studio, const Picture& picture, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* thumb_;
};

// The label of a small button: a symbol and a text in a row.
QWidget* symbolLabel(const QString& icon, const QString& text, const QFont& font, int padding,
                     int height);
