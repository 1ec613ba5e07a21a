#pragma once

#include "controller/PreviewSession.h"
#include "controller/PreviewWindowHost.h"
#include "data/LineAssembly.h"
#include "render/PreviewSurface.h"

#include <QFrame>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QToolButton;

namespace korvada {

class PrintLogDialog;

class GradientPanel;
class NormalRenderer;
class PreviewPicture;
class PrintProgressWindow;
class PrtPzcls;
class PzState;

// Pzpreview: the full-screen preview of the current voucher page with the
// toolbar, the menus, the key table, zoom, offsets, format options and the
// window's print commands. It is loaded by the first draw into the preview
// (its load reads the stored options into the controller) and shown by the
// controller's Show. All drawing goes through its session's controller and
// renderers; the window only chooses what to draw.
class PreviewWindow : public QMainWindow, public PreviewWindowHost, public PreviewSurface, public SummaryControls
{
    Q_OBJECT
public:
    // Loads the window for `session`, which outlives it.
    explicit PreviewWindow(PreviewSession &session, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    static bool displayAvailable();

    // Triggers the action of toolbar command `index` (0..7).
    void Comclick(int index);

    // PreviewWindowHost
    void preselectNumbering(int xhlx) override;
    void showOnTop(const QString &caption) override;
    void openQueryDialog() override;
    QObject *windowObject() override { return this; }
    void focus() override;
    void hidePrintedMark() override;
    void unload() override;

    // PreviewSurface
    void setPrintedMark(bool visible) override;
    void setPageLabels(const QString &position, const QString &count) override;
    // Counts again the sheets a continuous print takes when the list or the
    // layout changed (`force`: in any case, e.g. after the printer setup).
    void updateSheetCount(bool force = false);
    void hideShadow() override;
    void picturePlaced(double left, double top, double width, double height) override;
    std::optional<Room> room() const override;

    // SummaryControls
    std::optional<QString> levelsText() const override;
    std::optional<bool> toAccount() const override;

    PrtPzcls &controller() { return m_controller; }
    PreviewSession &session() { return m_session; }
    // A caption or message in the session's interface language.
    QString translated(const QString &text) const;
    // Draws with the renderer of the current mode; "redraw" is the current
    // voucher again (code 0, CurrentRecord), keeping its page.
    void draw(int code, int recordNumber);
    void redraw();
    // Names the voucher and page on screen for a screen reader.
    void describePicture();
    void previousPage();
    void nextPage();
    // The 打印比率 item of `percent` (50..150).
    void zoom(int percent);
    // Redraw with a fresh layout (double click, Enter in Text6).
    void zoomAgain();
    // 上边距 (`top`) or 左边距: +1 增加, -1 减少, 0 还原.
    void offsetStep(bool top, int direction);
    void setFontRatio(int percent);
    // The next 打印比率 item up (+1) or down (-1), as Ctrl+wheel.
    void zoomStep(int direction);

    // Window print commands: the page on screen (F9, F8 overlay) and every
    // voucher (F11, F7 overlay), each with the stored printer settings of its
    // print type. False when nothing was printed.
    bool printPageOnScreen(bool overlay);
    bool printContinuous(bool overlay);
    // Toolbar 打印: the stored printer settings of the mode, then the page on screen.
    bool printToolbar();
    // 打印记录: the print log's runs and their vouchers (none without a database).
    PrintLogDialog *openPrintLog();
    // 从此页重打: the vouchers of logged run `run` from page `fromPage` on.
    bool reprintFrom(qint64 run, int fromPage);
    // 打印机设置 (F12 normal, F6 overlay) after the print-right check; the
    // overlay editor panels (收付凭证... 0, 记帐凭证... / F5 1).
    void printerSetupCommand(int printType);
    void overlayEditorCommand(int kind);

    // Loads `path` as the picture behind the preview (toolbar 7 without the dialog).
    bool openBackgroundPicture(const QString &path);

    // The pop-up a right click at `twips` (on the picture) opens, or none.
    QMenu *popupAt(const QPointF &twips) const;

    QAction *action(const QString &name) const;
    QMenu *menu(const QString &name) const;
    PreviewPicture *picture() const { return m_picture; }
    QScrollArea *pageScroller() const { return m_scroll; }
    GradientPanel *toolbarStrip() const { return m_strip; }
    QToolButton *toolbarButton(int index) const;
    QLabel *pageLabel(int index) const;
    // The sheets a continuous print of the list takes, as the strip shows them.
    QLabel *sheetCount() const { return m_sheets; }
    QLabel *printedMark() const { return m_printed; }
    QLineEdit *summaryLevel() const { return m_text6; }
    QCheckBox *summaryToAccount() const { return m_check5; }
    QWidget *queryPanel() const { return m_query; }
    QWidget *overlayPanel(int kind) const;
    PrintProgressWindow *progressWindow() const { return m_progress; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString printedMarkTip();
    void buildCommands();
    void buildToolbar();
    void buildSurface();
    void buildMenus();
    void buildFormatMenu(QMenu *menu);
    void buildKeys();
    void load();
    void attachRenderers(bool attach);
    void layoutStrip();
    void showPicture();
    int stripBottom() const;
    void layoutCanvas(bool scrollToPage);
    void scrollToPlacement();
    void escape();
    void setSummaryVisible(bool visible);
    void toggleOption(QAction *item, const char *key, bool PzState::*field);
    void showOverlayTotals();
    void openPictureDialog();
    void setOnTop(bool on);
    template<typename F>
    bool printing(bool overlay, bool applySettings, F &&run);
    QAction *addItem(QMenu *menu, const QString &name, const QString &text, const QKeySequence &key = {});

    PreviewSession &m_session;
    PrtPzcls &m_controller;
    PzState &m_state;
    // Not the state's: a window left by a replaced controller outlives that state until it goes.
    std::weak_ptr<PzShared> m_texts;
    QWidget *m_client = nullptr;
    GradientPanel *m_strip = nullptr;
    QAction *m_commands[8] = {};
    QList<QToolButton *> m_buttons;
    QLabel *m_xh[2] = {nullptr, nullptr};
    QLabel *m_printed = nullptr;
    QLabel *m_sheets = nullptr;
    // What the sheet count was made from: the list and the layout it was
    // counted for; an empty key counts again.
    QString m_sheetKey;
    QLabel *m_label7 = nullptr;
    QLineEdit *m_text6 = nullptr;
    QCheckBox *m_check5 = nullptr;
    QLabel *m_label8 = nullptr;
    QFrame *m_shadow = nullptr;
    PreviewPicture *m_picture = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_canvas = nullptr;
    QRect m_placed;  // the page in the scroll area's view, as placed
    QPoint m_origin; // where the view's corner lies in the canvas
    QLabel *m_fcpz = nullptr;
    QLabel *m_srpz = nullptr;
    QWidget *m_query = nullptr;
    QFrame *m_queryShadow = nullptr;
    QWidget *m_overlayPanels[2] = {nullptr, nullptr};
    PrintProgressWindow *m_progress = nullptr;
    QMenu *m_zoomMenu = nullptr;
    QMenu *m_topMenu = nullptr;
    QMenu *m_leftMenu = nullptr;
    QPoint m_dragStart;
    bool m_dragging = false;
    QPointer<QLabel> m_labelDrag;
    bool m_busy = false;      // a print command runs (it lets events through between pages)
    bool m_unloading = false;
    bool m_relayoutQueued = false;
    NormalRenderer *m_renderer = nullptr; // the session's, once loaded
    bool m_onTop = false;
    int m_xhlx = 0;
    // What the summary controls last handed to the renderer (stored by it).
    mutable QString m_handedLevel;
    mutable int m_handedToAccount = -1;
};

// Opens a PreviewWindow for a session when a widget application with a
// screen exists (else the session stays headless). Making one makes the Qt
// print dialog the engine's printer dialog.
class PreviewWindowOpener : public WindowOpener
{
public:
    std::shared_ptr<PreviewWindowHost> open(PreviewSession &session) override;
    ShowPrinterDialog printerDialog() const override;
};

} // namespace korvada
