REM The filling macros of the macro template: what the host calls, and the marker bookmarks.
REM
REM The program calls each public function with the document to fill as its first argument: a
REM macro of the template cannot reach another document through ThisComponent. The arrays are
REM those of the host: element 0 is a header whose element 0 is the number of items, elements 1
REM onwards are the items, item element 0 the name and element 1 the value.
REM
REM No macro may ever stop with an error box: the office may be the one the user works in. Every
REM public routine traps its errors, an item that fails is skipped and the next one written, and
REM MacroErrors() tells the host's log what went wrong during the last call.

Option Explicit

REM The other modules of the library (FolvaneFields, FolvaneTables, FolvaneLinks) share these.
Public Const StartSuffix = "_Start"
Public Const EndSuffix = "_End"

REM Module variables start afresh with every call from outside; only a Global keeps what the last
REM call found until the host asks for it. While the host fills a document (BeginFill to EndFill)
REM the notes of all its calls are kept as well, each with the macro it came from.
Global FolvaneMacroErrors As String
Global FolvaneFillErrors As String
Global FolvaneCallName As String

REM What BeginChange holds until EndChange.
Public mMarks
Public mChanged As Boolean
Private mHeldModified As Boolean
Private mHeldView As Boolean

REM --- Called by the host -------------------------------------------------------------------------

Public Function MacroTemplateVersion() As String
    MacroTemplateVersion = "@MACRO_TEMPLATE_VERSION@"
End Function

Public Function MacroErrors() As String
    MacroErrors = FolvaneMacroErrors
End Function

REM The host's calls on one document from here to EndFill may share what they find in it (its form
REM fields); any change made in between by others must begin the fill anew. Tells what went wrong
REM in the fill before, when it was not ended.
Public Function BeginFill(oDoc) As String
    On Error GoTo Failed
    BeginFill = FolvaneFillErrors
    FolvaneFillErrors = ""
    StartCall("BeginFill")
    OpenFill(oDoc)
    Exit Function
Failed:
    NoteError("BeginFill", Erl)
End Function

REM Ends the fill and tells what went wrong during it.
Public Function EndFill(oDoc) As String
    On Error GoTo Failed
    StartCall("EndFill")
    CloseFill()
Done:
    EndFill = FolvaneFillErrors
    FolvaneFillErrors = ""
    Exit Function
Failed:
    NoteError("EndFill", Erl)
    Resume Done
End Function

Public Function SetBookMarks(oDoc, BookMarkValues)
    On Error GoTo Failed
    SetBookMarks = BookMarkValues
    StartCall("SetBookMarks")
    BeginChange(oDoc)
    CollectFormFields(oDoc)
    Dim i As Long
    For i = 1 To ItemCount(BookMarkValues)
        FillBookmarkItem(oDoc, BookMarkValues(i), False)
    Next i
Done:
    EndChange(oDoc)
    Exit Function
Failed:
    NoteError("SetBookMarks", Erl)
    Resume Done
End Function

Public Function SetTables(oDoc, TableValues)
    On Error GoTo Failed
    SetTables = TableValues
    StartCall("SetTables")
    BeginChange(oDoc)
    CollectFormFields(oDoc)
    Dim i As Long
    For i = 1 To ItemCount(TableValues)
        FillBookmarkItem(oDoc, TableValues(i), True)
    Next i
Done:
    EndChange(oDoc)
    Exit Function
Failed:
    NoteError("SetTables", Erl)
    Resume Done
End Function

Public Function SetLinks(oDoc, LinkValues)
    On Error GoTo Failed
    SetLinks = LinkValues
    StartCall("SetLinks")
    BeginChange(oDoc)
    Dim i As Long
    For i = 1 To ItemCount(LinkValues)
        FillLinkItem(oDoc, LinkValues(i))
    Next i
Done:
    EndChange(oDoc)
    Exit Function
Failed:
    NoteError("SetLinks", Erl)
    Resume Done
End Function

Public Function GetFormFields(oDoc)
    On Error GoTo Failed
    StartCall("GetFormFields")
    CollectFormFields(oDoc)
    Dim aResult()
    ReDim aResult(mFieldCount)
    aResult(0) = Array(mFieldCount, "")
    Dim i As Long, sName As String
    For i = 1 To mFieldCount
        sName = mFieldNames(i - 1)
        If sName = "" Then sName = "Index" & CStr(i)
        aResult(i) = Array(sName, FieldResult(i - 1))
    Next i
    GetFormFields = aResult
    Exit Function
Failed:
    NoteError("GetFormFields", Erl)
End Function

Public Function CheckFormFields(oDoc) As Boolean
    On Error GoTo Failed
    CheckFormFields = True
    StartCall("CheckFormFields")
    BeginChange(oDoc)
    If Not IsFormProtected(oDoc) Then
        CollectFormFields(oDoc)
        Dim i As Long
        For i = 0 To mFieldCount - 1
            If mFieldKinds(i) = KindDate Then ConvertDateFormat(mFields(i))
        Next i
    End If
Done:
    EndChange(oDoc)
    Exit Function
Failed:
    NoteError("CheckFormFields", Erl)
    Resume Done
End Function

Public Function SetFormFields(oDoc, FormFieldValues)
    On Error GoTo Failed
    SetFormFields = FormFieldValues
    StartCall("SetFormFields")
    BeginChange(oDoc)
    CollectFormFields(oDoc)
    Dim i As Long
    For i = 1 To ItemCount(FormFieldValues)
        FillFormFieldItem(FormFieldValues(i))
    Next i
Done:
    EndChange(oDoc)
    Exit Function
Failed:
    NoteError("SetFormFields", Erl)
    Resume Done
End Function

Public Function IsFormField(oDoc, CheckFormField) As Boolean
    On Error GoTo Failed
    StartCall("IsFormField")
    IsFormField = False
    CollectFormFields(oDoc)
    IsFormField = FindFormField(CheckFormField) >= 0
    Exit Function
Failed:
    NoteError("IsFormField", Erl)
End Function

REM --- One call's changes -----------------------------------------------------------------------

REM Every change would tell the document's listeners (the host's among them, across processes)
REM that the document was modified; the office is told once, at the end. The view is held still
REM meanwhile, in the office the user works in as well.
Private Sub BeginChange(oDoc)
    mChanged = False
    mHeldModified = False
    mHeldView = False
    On Error GoTo Failed
    mMarks = oDoc.getBookmarks()
    If oDoc.isSetModifiedEnabled() Then
        oDoc.disableSetModified()
        mHeldModified = True
    End If
    oDoc.lockControllers()
    mHeldView = True
    Exit Sub
Failed:
    NoteError("begin", Erl)
End Sub

Private Sub EndChange(oDoc)
    On Error GoTo Failed
    If mHeldView Then
        mHeldView = False
        oDoc.unlockControllers()
    End If
    If mHeldModified Then
        mHeldModified = False
        oDoc.enableSetModified()
    End If
    If mChanged Then oDoc.setModified(True)
    Exit Sub
Failed:
    NoteError("end", Erl)
    Resume Next
End Sub

REM --- Items ----------------------------------------------------------------------------------------

REM The number of items an argument array announces, never more than it holds.
Private Function ItemCount(aValues) As Long
    ItemCount = 0
    If Not IsArray(aValues) Then Exit Function
    If UBound(aValues) < 1 Then Exit Function
    If Not IsArray(aValues(0)) Then Exit Function
    Dim n As Long
    n = CLng(aValues(0)(0))
    If n > UBound(aValues) Then n = UBound(aValues)
    If n > 0 Then ItemCount = n
End Function

REM Whether an item carries a name and a value; the host leaves the places of items it could not
REM build empty.
Private Function IsItem(aItem) As Boolean
    IsItem = False
    If Not IsArray(aItem) Then Exit Function
    If UBound(aItem) < 1 Then Exit Function
    IsItem = True
End Function

REM A value (or, for a table, the paragraph the table will stand in front of) between the markers:
REM the first fill replaces the bookmark by the markers, a later one what lies between them.
Private Sub FillBookmarkItem(oDoc, aItem, bTable As Boolean)
    On Error GoTo Failed
    If Not IsItem(aItem) Then Exit Sub
    Dim sName As String, sValue As String
    sName = CStr(aItem(0))
    sValue = CStr(aItem(1))
    ' Form fields are written by SetFormFields.
    If FindFormField(sName) >= 0 Then Exit Sub
    Dim aRows, sText As String
    If bTable Then
        aRows = TableRows(sValue)
        If UBound(aRows) >= 0 Then sText = Chr(13) Else sText = ""
    Else
        sText = ParagraphText(sValue)
    End If
    Dim bStart As Boolean, bEnd As Boolean
    bStart = mMarks.hasByName(sName & StartSuffix)
    bEnd = mMarks.hasByName(sName & EndSuffix)
    Dim oLone
    oLone = LoneMarker(sName)
    If bStart And bEnd Then
        PutTextBetweenMarkers(oDoc, sName, sText)
    ElseIf Not bStart And Not bEnd And mMarks.hasByName(sName) Then
        ReplaceWithMarkers(oDoc, mMarks.getByName(sName), sName, sText)
    ElseIf Not IsNull(oLone) Then
        ReplaceWithMarkers(oDoc, oLone, sName, sText)
    Else
        Exit Sub
    End If
    If bTable Then
        If UBound(aRows) >= 0 Then InsertTableAtEndMarker(oDoc, sName, aRows)
    End If
    Exit Sub
Failed:
    NoteError("item " & sName, Erl)
End Sub

Private Sub FillLinkItem(oDoc, aItem)
    On Error GoTo Failed
    If Not IsItem(aItem) Then Exit Sub
    Dim sName As String
    sName = CStr(aItem(0))
    CollectFormFields(oDoc)
    Dim k As Long
    k = FindFormField(sName)
    ' Two blanks hold the place, so that no file goes in where a marker sits. A link may take the
    ' place of a form field of its name, and replaces its bookmark even where markers exist: those
    ' move to the new place.
    If k >= 0 Or mMarks.hasByName(sName) Then
        RemoveBookmark(sName & StartSuffix)
        RemoveBookmark(sName & EndSuffix)
        If k >= 0 Then
            ForgetFormFields()
            ReplaceWithMarkers(oDoc, mFields(k), sName, "  ")
            RemoveBookmark(sName)
        Else
            ReplaceWithMarkers(oDoc, mMarks.getByName(sName), sName, "  ")
        End If
    ElseIf mMarks.hasByName(sName & StartSuffix) And mMarks.hasByName(sName & EndSuffix) Then
        PutTextBetweenMarkers(oDoc, sName, "  ")
    ElseIf Not IsNull(LoneMarker(sName)) Then
        ReplaceWithMarkers(oDoc, LoneMarker(sName), sName, "  ")
    Else
        Exit Sub
    End If
    PutFilesBetweenMarkers(oDoc, sName, aItem(1))
    Exit Sub
Failed:
    NoteError("link " & sName, Erl)
End Sub

Private Sub FillFormFieldItem(aItem)
    On Error GoTo Failed
    If Not IsItem(aItem) Then Exit Sub
    ' Items the host numbered instead of naming match no field.
    If VarType(aItem(0)) <> V_STRING Then Exit Sub
    Dim sName As String, sValue As String
    sName = aItem(0)
    sValue = CStr(aItem(1))
    Dim k As Long
    k = FindFormField(sName)
    If k < 0 Then Exit Sub
    Dim oField
    oField = mFields(k)
    mChanged = True
    Select Case mFieldKinds(k)
    Case KindCheckBox
        Dim bChecked As Boolean
        bChecked = UCase(sValue) = "TRUE" Or sValue = "1"
        oField.setPropertyValue("Checked", bChecked)
        ' The office renames check boxes on every load; the parameter keeps the name.
        If mFieldNamedByBookmark(k) Then SetParameter(oField, "Checkbox_Name", sName)
    Case KindText, KindDate
        ' Writing costs far more than reading: a field that shows the value already keeps it.
        If FieldResult(k) <> sValue Then SetFieldResult(oField, sValue)
    Case KindDropDown
        SelectDropDownEntry(oField, sValue)
    End Select
    Exit Sub
Failed:
    NoteError("form field " & sName, Erl)
End Sub

REM --- Marker bookmarks ----------------------------------------------------------------------------

REM The first fill: a bookmark (or a form field) and its text become the marker N_Start, the text
REM and the marker N_End, and nothing else (but at the end of a note): the letter reads as the
REM template with the value in the bookmark's place. An empty text leaves both markers at one place.
Private Sub ReplaceWithMarkers(oDoc, oContent, sName As String, sText As String)
    Dim oAnchor, oText, oCursor
    oAnchor = oContent.getAnchor()
    oText = oAnchor.getText()
    oCursor = oText.createTextCursorByRange(oAnchor)
    oText.removeTextContent(oContent)
    mChanged = True
    oCursor.setString(sText)
    SetMarkersAround(oDoc, oCursor, sName)
    KeepOffNoteEnd(oText, oCursor)
End Sub

REM N_Start where N_End is gone and nothing follows it in its text, Null otherwise: of two markers
REM at one place at the very end of a document, the office's Word import keeps only N_Start, which
REM then holds the place of both. A lone marker anywhere else may have text of the last fill next to
REM it, which no fill could tell from the text around it.
Private Function LoneMarker(sName As String)
    LoneMarker = Null
    If mMarks.hasByName(sName) Or mMarks.hasByName(sName & EndSuffix) Then Exit Function
    If Not mMarks.hasByName(sName & StartSuffix) Then Exit Function
    Dim oMark, oAnchor
    oMark = mMarks.getByName(sName & StartSuffix)
    oAnchor = oMark.getAnchor()
    If oAnchor.getText().compareRegionEnds(oAnchor, oAnchor.getText().getEnd()) = 0 Then LoneMarker = oMark
End Function

REM The office's Word export loses a marker at the very end of a footnote or an endnote: a value
REM that ends one gets a blank behind it.
Private Sub KeepOffNoteEnd(oText, oRange)
    If Not (oText.supportsService("com.sun.star.text.Footnote") Or oText.supportsService("com.sun.star.text.Endnote")) Then Exit Sub
    If oText.compareRegionEnds(oRange, oText.getEnd()) <> 0 Then Exit Sub
    oText.insertString(oText.getEnd(), " ", False)
End Sub

REM The text between the markers.
Function RangeBetweenMarkers(sName As String)
    Dim oStart, oEnd, oCursor
    oStart = mMarks.getByName(sName & StartSuffix).getAnchor()
    oEnd = mMarks.getByName(sName & EndSuffix).getAnchor()
    oCursor = oStart.getText().createTextCursorByRange(oStart.getEnd())
    oCursor.gotoRange(oEnd.getStart(), True)
    RangeBetweenMarkers = oCursor
End Function

REM The new text goes in behind N_Start, which stays in front of it, and the old text behind the new
REM one is deleted up to N_End, which stays behind the deletion. Where that cannot work (no new
REM text, markers at one place or in the wrong order) or the office lost a marker on the way, the
REM markers are set anew around the new text: a deletion that starts at a collapsed bookmark takes
REM the bookmark with it.
Private Sub PutTextBetweenMarkers(oDoc, sName As String, sText As String)
    Dim oStartMark, oEndMark, oStart, oEnd, oText, oCursor, oOld
    oStartMark = mMarks.getByName(sName & StartSuffix)
    oEndMark = mMarks.getByName(sName & EndSuffix)
    oStart = oStartMark.getAnchor()
    oEnd = oEndMark.getAnchor()
    oText = oStart.getText()
    ' Fails before anything is written when the markers are in different texts.
    oOld = oText.createTextCursorByRange(oStart)
    oOld.gotoRange(oEnd, True)
    mChanged = True
    If sText <> "" Then
        ' 1: N_Start stands before N_End.
        If oText.compareRegionStarts(oStart, oEnd) = 1 Then
            oCursor = oText.createTextCursorByRange(oStart)
            oCursor.setString(sText)
            oOld = oText.createTextCursorByRange(oCursor.getEnd())
            oOld.gotoRange(oEnd, True)
            oOld.setString("")
            If mMarks.hasByName(sName & StartSuffix) And mMarks.hasByName(sName & EndSuffix) Then Exit Sub
            RemoveBookmark(sName & StartSuffix)
            RemoveBookmark(sName & EndSuffix)
            SetMarkersAround(oDoc, oCursor, sName)
            Exit Sub
        End If
    End If
    oStartMark.dispose()
    oEndMark.dispose()
    oOld.setString(sText)
    SetMarkersAround(oDoc, oOld, sName)
End Sub

REM The end marker goes in first: of two bookmarks at one place, the later one lands in front.
Sub SetMarkersAround(oDoc, oRange, sName As String)
    Dim oText
    oText = oRange.getText()
    InsertBookmark(oDoc, oText, oRange.getEnd(), sName & EndSuffix)
    InsertBookmark(oDoc, oText, oRange.getStart(), sName & StartSuffix)
End Sub

REM --- Small helpers -------------------------------------------------------------------------------

Private Sub InsertBookmark(oDoc, oText, oPosition, sName As String)
    Dim oMark
    oMark = oDoc.createInstance("com.sun.star.text.Bookmark")
    oMark.setName(sName)
    oText.insertTextContent(oPosition, oMark, False)
End Sub

Sub RemoveBookmark(sName As String)
    If mMarks.hasByName(sName) Then mMarks.getByName(sName).dispose()
End Sub

REM A line break of the host (CR LF) is one paragraph break of the office.
Private Function ParagraphText(sValue As String) As String
    ParagraphText = Replace(sValue, Chr(13) & Chr(10), Chr(13))
End Function

Sub NoteError(sWhere As String, nLine As Long)
    NoteMessage(sWhere & ": " & Error$ & " (" & Err & ", line " & nLine & ")")
End Sub

REM Each macro the host calls starts its notes afresh.
Private Sub StartCall(sMacro As String)
    FolvaneMacroErrors = ""
    FolvaneCallName = sMacro
End Sub

Sub NoteMessage(sText As String)
    FolvaneMacroErrors = FolvaneMacroErrors & sText & Chr(10)
    If FolvaneFilling Then FolvaneFillErrors = FolvaneFillErrors & FolvaneCallName & ": " & sText & Chr(10)
End Sub
