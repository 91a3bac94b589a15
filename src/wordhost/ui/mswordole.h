#pragma once

// TMSWordOle: the word processor host as a control of the main window. The document's lifecycle
// and its filling are the core's (WordHost, reached through host()); the control keeps the
// published settings and paints itself while no document is shown in it. Showing the document in
// place is the embedding's, which hands the host a presenter.

#include "wordhost/wordhost.h"

#include <QColor>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace office {
class EmbeddedFrame;
}

namespace wordhost {

class TMSWordOle : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(TAutoActivate AutoActivate READ AutoActivate WRITE SetAutoActivate)
    Q_PROPERTY(bool AutoVerbMenu READ AutoVerbMenu WRITE SetAutoVerbMenu)
    Q_PROPERTY(bool AllowInPlace READ AllowInPlace WRITE SetAllowInPlace)
    Q_PROPERTY(bool AllowActiveDoc READ AllowActiveDoc WRITE SetAllowActiveDoc)
    Q_PROPERTY(bool CopyOnSave READ CopyOnSave WRITE SetCopyOnSave)
    Q_PROPERTY(bool Iconic READ Iconic WRITE SetIconic STORED false)
    Q_PROPERTY(bool OldStreamFormat READ OldStreamFormat WRITE SetOldStreamFormat)
    Q_PROPERTY(TSizeMode SizeMode READ SizeMode WRITE SetSizeMode)
    Q_PROPERTY(QString DotFileName READ DotFileName WRITE SetDotFileName)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE SetCtl3D)

public:
    enum TBorderStyle
    {
        bsNone,
        bsSingle,
    };
    Q_ENUM(TBorderStyle)
    enum TAutoActivate
    {
        aaManual,
        aaGetFocus,
        aaDoubleClick,
    };
    Q_ENUM(TAutoActivate)
    enum TSizeMode
    {
        smClip,
        smCenter,
        smScale,
        smStretch,
        smAutoSize,
    };
    Q_ENUM(TSizeMode)

    // How an activated document is shown.
    enum class ShowMode
    {
        // Run by the office without a window (no window system: tests, the command line).
        Hidden,
        // The office's view inside the control (needs X11); where that fails, OwnWindow.
        InPlace,
        // In the office's own window (State stOpen, the control hatched); its Save, Close and close
        // button are the control's saveRequested and closeRequested, as in place.
        OwnWindow,
    };
    Q_ENUM(ShowMode)

    // One entry of the verb list: its caption and the verb number it runs.
    struct Verb
    {
        QString name;
        int number = 0;
    };

    explicit TMSWordOle(QWidget* parent = nullptr);
    ~TMSWordOle() override;

    WordHost& host() { return *m_host; }
    const WordHost& host() const { return *m_host; }
    // The office of this program process (one, shared by both hosts of the main window).
    void setOffice(office::Office* office) { m_host->setOffice(office); }

    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle style);
    TAutoActivate AutoActivate() const { return m_autoActivate; }
    void SetAutoActivate(TAutoActivate value) { m_autoActivate = value; }
    bool AutoVerbMenu() const { return m_autoVerbMenu; }
    void SetAutoVerbMenu(bool value) { m_autoVerbMenu = value; }
    bool AllowInPlace() const { return m_allowInPlace; }
    void SetAllowInPlace(bool value) { m_allowInPlace = value; }
    bool AllowActiveDoc() const { return m_allowActiveDoc; }
    void SetAllowActiveDoc(bool value) { m_allowActiveDoc = value; }
    // Kept for the settings' sake: storing always hands out a copy of the document's bytes.
    bool CopyOnSave() const { return m_copyOnSave; }
    void SetCopyOnSave(bool value) { m_copyOnSave = value; }
    bool Iconic() const { return m_iconic; }
    void SetIconic(bool value);
    // Has no effect on storing or loading.
    bool OldStreamFormat() const { return m_oldStreamFormat; }
    void SetOldStreamFormat(bool value) { m_oldStreamFormat = value; }
    TSizeMode SizeMode() const { return m_sizeMode; }
    void SetSizeMode(TSizeMode mode);
    QString DotFileName() const { return m_host->DotFileName(); }
    void SetDotFileName(const QString& name) { m_host->SetDotFileName(name); }
    QColor Color() const { return m_color; }
    void SetColor(const QColor& color);
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool value);

    // The width of the frame BorderStyle draws.
    int borderWidth() const;

    ShowMode showMode() const { return m_showMode; }
    // Takes effect at the next activation.
    void setShowMode(ShowMode mode);
    // How documents can be shown on this platform: Hidden without windows for the office, InPlace
    // where its view can be embedded (X11), else in its own window.
    static ShowMode showModeFor(const QString& platformName, bool officeHasWindows);
    // Why the last activation did not show the document in place although InPlace was asked for
    // (also sent as the host's statusMessage); empty when it did.
    QString inPlaceFailure() const { return m_inPlaceFailure; }
    // The office's frame showing the document in place; null otherwise.
    office::EmbeddedFrame* embeddedFrame() const;
    // The office's frame showing the document in a window of the office's own (stOpen); null
    // otherwise, also when the office runs without windows.
    office::EmbeddedFrame* ownWindowFrame() const;
    // For tests on an X server: in-place activation fails with this reason, as on a window system
    // that cannot embed the office (empty: as the window system says).
    void simulateEmbeddingRefusal(const QString& reason) { m_simulatedRefusal = reason; }

    // The verbs the document offers (the verb menu's items).
    QList<Verb> verbs() const;
    // A positive Verb is a position in verbs() ("Invalid object verb" beyond it); -65536 runs the
    // primary verb 0; 0 and the negative standard verbs run as they are: 0 (primary) and -1 (show)
    // activate the document and show it, -4 and -5 likewise, -3 (hide) closes it (kept parked).
    void DoVerb(int Verb);
    // The control's own popup menu, shown on a right click when the verb menu is not; not owned.
    QMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }

    // The host's operations, for owners that hold the control.
    void NewTemplate() { m_host->NewTemplate(); }
    void NewFromTemplate(const QString& FileName) { m_host->NewFromTemplate(FileName); }
    void LoadFromFile(const QString& FileName) { m_host->LoadFromFile(FileName); }
    void LoadFromStream(QIODevice& Stream) { m_host->LoadFromStream(Stream); }
    void SaveToStream(QIODevice& Stream) { m_host->SaveToStream(Stream); }
    void SaveToFile(const QString& FileName) { m_host->SaveToFile(FileName); }
    void SaveAsWordFile(const QString& FileName, int Format) { m_host->SaveAsWordFile(FileName, Format); }
    void SetTemplatePath(const QString& FileName) { m_host->SetTemplatePath(FileName); }
    void ActivateDocument() { m_host->ActivateDocument(); }
    void CloseDocument() { m_host->CloseDocument(); }
    void DestroyDocument() { m_host->DestroyDocument(); }
    bool IsSaved() const { return m_host->IsSaved(); }
    office::Document* DocumentObject() const { return m_host->DocumentObject(); }
    TDocState State() const { return m_host->State(); }
    bool FillOnActivate() const { return m_host->FillOnActivate(); }
    void SetFillOnActivate(bool fill) { m_host->SetFillOnActivate(fill); }
    const dv::StringList& BookMarksList() const { return m_host->BookMarksList(); }
    bool BookMarksListChanged() const { return m_host->BookMarksListChanged(); }
    void SetOnGetBookMarks(TConvertList handler) { m_host->SetOnGetBookMarks(std::move(handler)); }

    QSize sizeHint() const override { return {121, 121}; }

Q_SIGNALS:
    // OnActivate and OnDeactivate: the office's user interface became active in the control, and
    // left it (raised by the embedding).
    void activated();
    void deactivated();
    // OnObjectMove (raised by the embedding).
    void objectMoved(const QRect& bounds);
    // OnResize: after the control changed size.
    void resized();
    // OnDblClick: a double click that did not activate the document.
    void doubleClicked();
    // The office's own Save (menu, Ctrl+S) in the shown document: the owner saves it as its Save
    // command does.
    void saveRequested();
    // The office's own Close, Close Window or Exit in the shown document: the owner closes it as its
    // Close command does.
    void closeRequested();
    // An activation the user started (double click, Enter, focus, the verb menu) failed; the owner
    // shows the message (the main window: its general error display).
    void errorOccurred(const QString& message);

protected:
    // Watches the program's mouse presses: a click on any widget of ours takes the keyboard back
    // from the office's view.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Embedding;
    friend class Embedding;
    // Activation from the user's side (double click, Enter, focus): failures go to the general
    // error display.
    void activateByUser();
    void stateChanged(TDocState state);
    void runVerb(int number);
    // The native window the office's view is made in: the area inside the border.
    QWidget* viewArea();
    void placeViewArea();
    QSize viewPixelSize() const;

    WordHost* m_host;
    TBorderStyle m_borderStyle = bsSingle;
    TAutoActivate m_autoActivate = aaDoubleClick;
    bool m_autoVerbMenu = true;
    bool m_allowInPlace = true;
    bool m_allowActiveDoc = true;
    bool m_copyOnSave = true;
    bool m_iconic = false;
    bool m_oldStreamFormat = false;
    TSizeMode m_sizeMode = smClip;
    QColor m_color;
    bool m_ctl3D = true;
    QImage m_emptyPicture;
    ShowMode m_showMode = ShowMode::Hidden;
    QString m_inPlaceFailure;
    QString m_simulatedRefusal;
    QPointer<QMenu> m_popupMenu;
    QWidget* m_viewArea = nullptr;
    std::unique_ptr<Embedding> m_embedding;
    TDocState m_lastState = stEmpty;
    // The office's view had the keyboard when a dialog of ours took it.
    bool m_keyboardBeforeDialog = false;
    // The next activation opens the document in the office's own window (the Open verb).
    bool m_openOnce = false;
};

} // namespace wordhost
