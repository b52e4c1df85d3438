#pragma once

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    int least_;
    int most_;
    bool writing_ = false;
};

// The label of a small button: a symbol and a text in a row.
QWidget* symbolLabel(const QString& icon, const QString& text, const QFont& font, int padding,
                     int height);
