#pragma once

// TMSWordOle: the word processor host as a control of the main window. The document's lifecycle
// and its filling are the core's (WordHost, reached through host()); the control keeps the
// published settings and paints itself while no document is shown in it. Showing the document in
// place is the embedding's, which hands the host a presenter.

#include "wordhost/wordhost.h"

#include <QColor>
#include <QImage>
#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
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
};

} // namespace wordhost
