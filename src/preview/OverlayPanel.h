#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace korvada {

class OverlayStore;
class PreviewWindow;

// One overlay editor panel of the preview window (收付凭证套打设置 or
// 记帐凭证套打设置): the 48 position boxes bound to the shared overlay
// panels the renderers read, the format buttons with their list and name
// frames, the account-code option and the unit switch. It lives inside the
// window's Frame4 group box of its kind and redraws the preview on every edit.
class OverlayPanel : public QWidget
{
    Q_OBJECT
public:
    // The menu command: the print-right check, then the panel of `kind`
    // (0 receipt/payment, 1 transfer/general), made on first use. Null when refused.
    static OverlayPanel *open(PreviewWindow &window, int kind);
    static OverlayPanel *of(PreviewWindow &window, int kind);
    // The kind of panel whose positions the voucher on screen prints with:
    // 0 for a receipt or payment, 1 otherwise (and for every voucher printed as a general one).
    static int kindShown(PreviewWindow &window);

    OverlayPanel(PreviewWindow &window, int kind, QWidget *frame);

    QLineEdit *box(int index) const { return m_boxes[index]; }
    QLabel *formatLabel() const { return m_label; }
    QPushButton *button(int index) const { return m_buttons[index]; }
    QCheckBox *accountCodes() const { return m_check; }
    QRadioButton *twipsOption() const { return m_twips; }
    QRadioButton *millimetresOption() const { return m_mm; }
    QGroupBox *listFrame() const { return m_listFrame; }
    QListWidget *list() const { return m_list; }
    QPushButton *listButton(bool confirm) const { return confirm ? m_listOk : m_listCancel; }
    QGroupBox *nameFrame() const { return m_nameFrame; }
    QLineEdit *nameBox() const { return m_name; }
    QPushButton *nameButton(bool confirm) const { return confirm ? m_nameOk : m_nameCancel; }
    QWidget *foreignFrame() const { return m_foreign; }
    // Shows the ruled form faintly under the overlay data of the preview.
    QCheckBox *formUnder() const { return m_formUnder; }

    // Button i of the panel (0 save, 1 defaults, 2 choose, 3 save as, 4 close).
    void command(int index);
    void confirmFormat();
    void confirmName();
    // Switches the overlay unit; both panels' texts follow.
    void setMillimetres(bool millimetres);
    // Fills the boxes with the positions that fit the ruled form (stored only when saved).
    void fitToForm();
    // Prints the calibration sheet of this panel on the current printer; false when it failed.
    bool printCalibration();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openPanel();
    // Shows one of the choice frames at its natural size over the middle of the panel.
    void showOver(QWidget *frame);
    // A hidden frame over the panel: `content` above its 确认 and 放弃 (which hides it).
    QGroupBox *choiceFrame(const QString &title, const QString &name, QWidget *content, const QString &okName,
                           const QString &cancelName, QPushButton *&ok, QPushButton *&cancel);
    void showForPrintFormat();
    void showUnit();
    void boxEdited(int index, const QString &text);
    void boxFinished(int index);
    void panelChanged(int panel, int index);
    void setCaption(const QString &name);
    void scheduleRedraw();
    bool transferGeneral() const { return m_kind == 1; }
    OverlayStore store() const;
    // The ruled form of the page on screen, lightened; null when it cannot be drawn.
    QImage faintForm(const QImage &shown);

    PreviewWindow &m_window;
    int m_kind;
    QWidget *m_frame;
    QLineEdit *m_boxes[48] = {};
    QWidget *m_local = nullptr;
    QWidget *m_foreign = nullptr;
    QLabel *m_label = nullptr;
    QString m_caption;
    QPushButton *m_buttons[5] = {};
    QCheckBox *m_check = nullptr;
    QRadioButton *m_twips = nullptr;
    QRadioButton *m_mm = nullptr;
    QPushButton *m_calibrate = nullptr;
    QCheckBox *m_formUnder = nullptr;
    QString m_formKey; // what m_form was drawn for
    QImage m_form;
    QGroupBox *m_listFrame = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_listOk = nullptr;
    QPushButton *m_listCancel = nullptr;
    QGroupBox *m_nameFrame = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_nameOk = nullptr;
    QPushButton *m_nameCancel = nullptr;
    QPoint m_dragAnchor;
    bool m_redrawQueued = false;
};

} // namespace korvada
