REM Linked files inserted between the markers of a link.

Option Explicit

REM Each file's content in the order of the link list. The host passes the files from the last to
REM the first; each is inserted in front of the ones before it.
Sub PutFilesBetweenMarkers(oDoc, sName As String, aFiles)
    Dim n As Long, j As Long
    n = 0
    If IsArray(aFiles) Then
        If UBound(aFiles) >= 0 Then n = CLng(aFiles(0))
        If n > UBound(aFiles) Then n = UBound(aFiles)
    End If
    Dim bInserted As Boolean
    bInserted = False
    For j = 1 To n
        If InsertFile(oDoc, sName, CStr(aFiles(j)), bInserted) Then bInserted = True
    Next j
    ' The blanks go and the markers are set anew around what came in: deleting text next to a
    ' collapsed bookmark takes the bookmark with it.
    Dim oCursor, oText, oEdge
    oCursor = RangeBetweenMarkers(sName)
    oText = oCursor.getText()
    RemoveBookmark(sName & StartSuffix)
    RemoveBookmark(sName & EndSuffix)
    oEdge = oText.createTextCursorByRange(oCursor.getStart())
    oEdge.goRight(1, True)
    oEdge.setString("")
    oEdge = oText.createTextCursorByRange(oCursor.getEnd())
    oEdge.goLeft(1, True)
    oEdge.setString("")
    SetMarkersAround(oDoc, oCursor, sName)
End Sub

REM Inserts a file right after the first place-holding blank, in front of the files inserted
REM before it and, so that two files never share a paragraph, separated from them by a paragraph
REM break. A missing file is left out.
Private Function InsertFile(oDoc, sName As String, sFile As String, bSeparate As Boolean) As Boolean
    On Error GoTo Failed
    InsertFile = False
    If sFile = "" Then Exit Function
    If Not FileExists(sFile) Then Exit Function
    Dim sUrl As String, aArgs
    If IsOdfText(sFile) Then
        sUrl = ConvertToURL(sFile)
        aArgs = QuietArgs(Array())
    Else
        ' The office inserts Word files into the middle of a paragraph out of order (docx) or
        ' with stray paragraphs (doc); as ODF they come in as they are.
        Dim oStream
        oStream = FileAsOdf(sFile)
        If IsNull(oStream) Then Exit Function
        sUrl = "private:stream"
        aArgs = QuietArgs(Array(NamedValue("InputStream", oStream), NamedValue("FilterName", "writer8")))
    End If
    If bSeparate Then
        Dim oBreak
        oBreak = PlaceAfterFirstBlank(oDoc, sName)
        oBreak.getText().insertControlCharacter(oBreak, com.sun.star.text.ControlCharacter.PARAGRAPH_BREAK, False)
    End If
    ' A file may bring form fields of its own.
    ForgetFormFields()
    PlaceAfterFirstBlank(oDoc, sName).insertDocumentFromURL(sUrl, aArgs)
    InsertFile = True
    Exit Function
Failed:
    NoteError("file " & sFile, Erl)
End Function

Private Function PlaceAfterFirstBlank(oDoc, sName As String)
    Dim oStart, oCursor
    oStart = mMarks.getByName(sName & StartSuffix).getAnchor()
    oCursor = oStart.getText().createTextCursorByRange(oStart.getEnd())
    oCursor.goRight(1, False)
    PlaceAfterFirstBlank = oCursor
End Function

Private Function IsOdfText(sFile As String) As Boolean
    Dim sLower As String
    sLower = LCase(sFile)
    IsOdfText = Right(sLower, 4) = ".odt" Or Right(sLower, 4) = ".ott" Or Right(sLower, 5) = ".fodt" _
        Or Right(sLower, 4) = ".txt"
End Function

REM The file read into a hidden document and stored as ODF text in memory; Null when the office
REM cannot read it as text. The hidden document is closed in every case. A file converted before
REM in this office, unchanged since, is not read again.
Private Function FileAsOdf(sFile As String)
    FileAsOdf = Null
    Dim sKey As String, oKept, dRead As Date, dChanged As Date
    dRead = Now()
    sKey = FileVersionKey(sFile, dChanged)
    oKept = ConvertedFile(sKey)
    If Not IsEmpty(oKept) Then
        FileAsOdf = com.sun.star.io.SequenceInputStream.createStreamFromSequence(oKept.getWrittenBytes())
        Exit Function
    End If
    Dim oSource
    On Error GoTo Failed
    oSource = StarDesktop.loadComponentFromURL(ConvertToURL(sFile), "_blank", 0, _
        QuietArgs(Array(NamedValue("Hidden", True), NamedValue("ReadOnly", True), _
            NamedValue("UpdateDocMode", com.sun.star.document.UpdateDocMode.NO_UPDATE))))
    If IsNull(oSource) Then Exit Function
    If Not oSource.supportsService("com.sun.star.text.TextDocument") Then
        NoteMessage("file " & sFile & ": no text document")
        GoTo Done
    End If
    Dim oOut
    oOut = CreateUnoService("com.sun.star.io.SequenceOutputStream")
    oSource.storeToURL("private:stream", Array(NamedValue("FilterName", "writer8"), _
        NamedValue("OutputStream", oOut), NamedValue("NoThumbnail", True)))
    ' Times of change count in seconds: a file changed in the second it was read may change again
    ' unseen within that second.
    If DateDiff("s", dChanged, dRead) >= 1 Then KeepConvertedFile(sKey, oOut)
    FileAsOdf = com.sun.star.io.SequenceInputStream.createStreamFromSequence(oOut.getWrittenBytes())
    GoTo Done
Failed:
    NoteError("file " & sFile, Erl)
    Resume Done
Done:
    On Error Resume Next
    If Not IsEmpty(oSource) And Not IsNull(oSource) Then oSource.close(True)
End Function

REM --- Word files converted in this office ----------------------------------------------------------

REM Documents made one after another from one template link the same files; converting a Word
REM file costs far more than inserting it. Kept by file, size and time of change, the last few, and
REM only files changed before the second they were read in.
Global FolvaneConvertedKeys
Global FolvaneConvertedFiles
Global FolvaneConvertedNext As Integer
Private Const ConvertedKept = 16

REM The file, its size and its time of change (local time, in whole seconds, as dChanged); empty
REM when the file's version cannot be told.
Private Function FileVersionKey(sFile As String, dChanged As Date) As String
    FileVersionKey = ""
    On Error GoTo Failed
    Dim oAccess, sUrl As String, aTime
    oAccess = CreateUnoService("com.sun.star.ucb.SimpleFileAccess")
    sUrl = ConvertToURL(sFile)
    aTime = oAccess.getDateTimeModified(sUrl)
    dChanged = DateSerial(aTime.Year, aTime.Month, aTime.Day) + TimeSerial(aTime.Hours, aTime.Minutes, aTime.Seconds)
    FileVersionKey = sUrl & "|" & oAccess.getSize(sUrl) & "|" & CDbl(dChanged)
    Exit Function
Failed:
    FileVersionKey = ""
End Function

REM The stream that holds the ODF bytes of that version (kept by the office, not as a Basic
REM array, which would cost far more memory), Empty when not kept.
Private Function ConvertedFile(sKey As String)
    ConvertedFile = Empty
    If sKey = "" Or Not IsArray(FolvaneConvertedKeys) Then Exit Function
    Dim i As Integer
    For i = 0 To ConvertedKept - 1
        If FolvaneConvertedKeys(i) = sKey Then
            ConvertedFile = FolvaneConvertedFiles(i)
            Exit Function
        End If
    Next i
End Function

REM The oldest kept file makes room.
Private Sub KeepConvertedFile(sKey As String, oBytes)
    If sKey = "" Then Exit Sub
    If Not IsArray(FolvaneConvertedKeys) Then
        Dim aKeys(ConvertedKept - 1) As String, aFiles(ConvertedKept - 1)
        FolvaneConvertedKeys = aKeys
        FolvaneConvertedFiles = aFiles
        FolvaneConvertedNext = 0
    End If
    FolvaneConvertedKeys(FolvaneConvertedNext) = sKey
    FolvaneConvertedFiles(FolvaneConvertedNext) = oBytes
    FolvaneConvertedNext = (FolvaneConvertedNext + 1) Mod ConvertedKept
End Sub

REM A linked file is no file of the program's: its macros never run, and nothing it makes the
REM office ask may wait for a person.
Private Function QuietArgs(aMore)
    Dim aArgs(), i As Long, n As Long
    n = UBound(aMore) + 1
    ReDim aArgs(n + 1)
    For i = 0 To n - 1
        aArgs(i) = aMore(i)
    Next i
    aArgs(n) = NamedValue("MacroExecutionMode", com.sun.star.document.MacroExecMode.NEVER_EXECUTE)
    aArgs(n + 1) = NamedValue("InteractionHandler", CreateUnoListener("Quiet_", "com.sun.star.task.XInteractionHandler"))
    QuietArgs = aArgs
End Function

Private Function NamedValue(sName As String, vValue)
    Dim aValue As New com.sun.star.beans.PropertyValue
    aValue.Name = sName
    aValue.Value = vValue
    NamedValue = aValue
End Function

REM Answers every question of the office while a linked file is read: abort.
Public Sub Quiet_handle(oRequest)
    On Error GoTo Failed
    NoteMessage("the office asked while inserting a file; aborted")
    Dim aChoices, i As Long
    aChoices = oRequest.getContinuations()
    For i = 0 To UBound(aChoices)
        If HasUnoInterfaces(aChoices(i), "com.sun.star.task.XInteractionAbort") Then
            aChoices(i).select()
            Exit Sub
        End If
    Next i
    Exit Sub
Failed:
    NoteError("interaction", Erl)
End Sub

Public Sub Quiet_disposing(oEvent)
End Sub
