#pragma once

#include <QLabel>
#include <QPointer>

// One line of user text (a title, a collection name) that gives way with "…" when its room runs
// short, instead of being cut mid-letter. The whole text stays its accessible name and its
// tooltip; a label that lies in a button hands the tooltip to the button, which shows it while
// the text is shortened and its own help otherwise.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setWhole(const QString& text);
    const QString& whole() const { return whole_; }
    // Whether the shown text is shorter than the whole one.
    bool shortened() const { return text() != whole_; }
    // The widget that shows the tooltip instead of the label, and its help.
    void setTipHolder(QWidget* holder, const QString& help);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fit();

    QString whole_;
    QPointer<QWidget> tipHolder_;
    QString help_;
};
