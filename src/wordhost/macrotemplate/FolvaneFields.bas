REM Legacy form fields of the document being filled: the office keeps them as fieldmarks, found by
REM walking the text portions of the body and its tables.

Option Explicit

Public Const KindText = 1
Public Const KindCheckBox = 2
Public Const KindDate = 3
Public Const KindDropDown = 4

REM The form fields in document order, as the last CollectFormFields found them.
Public mFieldCount As Long
Public mFields()
Public mFieldNames()
Public mFieldKinds()
Public mFieldNamedByBookmark()

Private mOpenMarks()
Private mOpenCount As Long
Private mTrackMarks As Boolean
Private mNeedMarks As Boolean

REM Names as the office gives them: a text field's fieldmark name; a check box's parameter
REM Checkbox_Name, else the ordinary bookmark around it (check boxes from Word files); date fields
REM and drop-downs their fieldmark name unless the office made it up, else the bookmark around them.
REM Reading the bookmarks on the way is slow, so they are followed only in a second walk, when a
REM field needs the bookmark around it for its name.
Sub CollectFormFields(oDoc)
    mTrackMarks = False
    mNeedMarks = False
    WalkFormFields(oDoc)
    If mNeedMarks Then
        mTrackMarks = True
        WalkFormFields(oDoc)
    End If
End Sub

Private Sub WalkFormFields(oDoc)
    mFieldCount = 0
    ReDim mFields(15)
    ReDim mFieldNames(15)
    ReDim mFieldKinds(15)
    ReDim mFieldNamedByBookmark(15)
    mOpenCount = 0
    ReDim mOpenMarks(15)
    WalkText(oDoc.getText())
End Sub

Private Sub WalkText(oText)
    Dim oParagraphs, oElement
    oParagraphs = oText.createEnumeration()
    Do While oParagraphs.hasMoreElements()
        oElement = oParagraphs.nextElement()
        If oElement.supportsService("com.sun.star.text.TextTable") Then
            Dim aCells, i As Long
            aCells = oElement.getCellNames()
            For i = 0 To UBound(aCells)
                WalkText(oElement.getCellByName(aCells(i)))
            Next i
        Else
            WalkParagraph(oElement)
        End If
    Loop
End Sub

Private Sub WalkParagraph(oParagraph)
    Dim oPortions, oPortion, sType As String
    oPortions = oParagraph.createEnumeration()
    Do While oPortions.hasMoreElements()
        oPortion = oPortions.nextElement()
        sType = oPortion.TextPortionType
        If sType = "Bookmark" Then
            If mTrackMarks Then TrackMark(oPortion)
        ElseIf sType = "TextFieldStart" Or sType = "TextFieldStartEnd" Then
            AddFormField(oPortion.Bookmark)
        End If
    Loop
End Sub

Private Sub TrackMark(oPortion)
    If oPortion.IsCollapsed Then Exit Sub
    If oPortion.IsStart Then
        OpenMark(oPortion.Bookmark.getName())
    Else
        CloseMark(oPortion.Bookmark.getName())
    End If
End Sub

Private Sub OpenMark(sName As String)
    If mOpenCount > UBound(mOpenMarks) Then
        ReDim Preserve mOpenMarks(2 * mOpenCount)
    End If
    mOpenMarks(mOpenCount) = sName
    mOpenCount = mOpenCount + 1
End Sub

REM Removes the last open bookmark of that name.
Private Sub CloseMark(sName As String)
    Dim i As Long, j As Long
    For i = mOpenCount - 1 To 0 Step -1
        If mOpenMarks(i) = sName Then
            For j = i To mOpenCount - 2
                mOpenMarks(j) = mOpenMarks(j + 1)
            Next j
            mOpenCount = mOpenCount - 1
            Exit Sub
        End If
    Next i
End Sub

Private Function InnermostMark() As String
    If mOpenCount > 0 Then InnermostMark = mOpenMarks(mOpenCount - 1) Else InnermostMark = ""
End Function

Private Sub AddFormField(oField)
    If IsNull(oField) Or IsEmpty(oField) Then Exit Sub
    Dim sType As String, nKind As Integer
    sType = oField.getFieldType()
    Select Case sType
    Case "vnd.oasis.opendocument.field.FORMTEXT"
        nKind = KindText
    Case "vnd.oasis.opendocument.field.FORMCHECKBOX"
        nKind = KindCheckBox
    Case "vnd.oasis.opendocument.field.FORMDATE"
        nKind = KindDate
    Case "vnd.oasis.opendocument.field.FORMDROPDOWN"
        nKind = KindDropDown
    Case Else
        ' Other fieldmarks (cross references and the like) are no form fields.
        Exit Sub
    End Select
    Dim sMark As String, sName As String, bByMark As Boolean
    sMark = oField.getName()
    bByMark = False
    Select Case nKind
    Case KindText
        sName = sMark
    Case KindCheckBox
        sName = Parameter(oField, "Checkbox_Name")
        If sName = "" Then
            sName = InnermostMark()
            bByMark = sName <> ""
            mNeedMarks = True
        End If
    Case Else
        If Left(sMark, 13) = "__Fieldmark__" Then
            sName = InnermostMark()
            mNeedMarks = True
        Else
            sName = sMark
        End If
    End Select
    If mFieldCount > UBound(mFields) Then
        ReDim Preserve mFields(2 * mFieldCount)
        ReDim Preserve mFieldNames(2 * mFieldCount)
        ReDim Preserve mFieldKinds(2 * mFieldCount)
        ReDim Preserve mFieldNamedByBookmark(2 * mFieldCount)
    End If
    mFields(mFieldCount) = oField
    mFieldNames(mFieldCount) = sName
    mFieldKinds(mFieldCount) = nKind
    mFieldNamedByBookmark(mFieldCount) = bByMark
    mFieldCount = mFieldCount + 1
End Sub

REM The first form field of that name (exact comparison), -1 when there is none.
Function FindFormField(sName) As Long
    Dim i As Long
    FindFormField = -1
    If VarType(sName) <> V_STRING Then Exit Function
    If sName = "" Then Exit Function
    For i = 0 To mFieldCount - 1
        If mFieldNames(i) = sName Then
            FindFormField = i
            Exit Function
        End If
    Next i
End Function

Function FieldResult(k As Long) As String
    Dim oField
    oField = mFields(k)
    Select Case mFieldKinds(k)
    Case KindCheckBox
        If oField.getPropertyValue("Checked") Then FieldResult = "1" Else FieldResult = "0"
    Case KindDropDown
        FieldResult = DropDownText(oField)
    Case Else
        FieldResult = oField.getAnchor().getString()
    End Select
End Function

REM The result lies between the field's start mark and its end mark.
Sub SetFieldResult(oField, sValue As String)
    Dim oAnchor, oText, oCursor
    oAnchor = oField.getAnchor()
    oText = oAnchor.getText()
    oCursor = oText.createTextCursorByRange(oAnchor.getStart())
    oCursor.goRight(1, False)
    oCursor.gotoRange(oAnchor.getEnd(), True)
    oCursor.goLeft(1, True)
    oCursor.setString(sValue)
End Sub

Private Function DropDownText(oField) As String
    DropDownText = ""
    Dim aEntries, nSelected As Long
    aEntries = ParameterValue(oField, "Dropdown_ListEntry")
    If Not IsArray(aEntries) Then Exit Function
    nSelected = 0
    If HasParameter(oField, "Dropdown_Selected") Then nSelected = ParameterValue(oField, "Dropdown_Selected")
    If nSelected >= 0 And nSelected <= UBound(aEntries) Then DropDownText = aEntries(nSelected)
End Function

REM A drop-down shows the value when it is one of its entries.
Sub SelectDropDownEntry(oField, sValue As String)
    Dim aEntries, i As Long
    aEntries = ParameterValue(oField, "Dropdown_ListEntry")
    If Not IsArray(aEntries) Then Exit Sub
    For i = 0 To UBound(aEntries)
        If aEntries(i) = sValue Then
            SetParameter(oField, "Dropdown_Selected", CLng(i))
            Exit Sub
        End If
    Next i
End Sub

REM Date formats written with German letters (t for day, j for year) in the letters the office and
REM Word expect.
Sub ConvertDateFormat(oField)
    On Error GoTo Failed
    Dim sFormat As String, sNew As String, i As Long, ch As String
    sFormat = Parameter(oField, "DateFormat")
    sNew = ""
    For i = 1 To Len(sFormat)
        ch = Mid(sFormat, i, 1)
        Select Case Asc(ch)
        Case 116 ' t
            ch = "d"
        Case 106 ' j
            ch = "y"
        Case 84 ' T
            ch = "D"
        Case 74 ' J
            ch = "Y"
        End Select
        sNew = sNew & ch
    Next i
    If sNew <> sFormat Then SetParameter(oField, "DateFormat", sNew)
    Exit Sub
Failed:
    NoteError("date format", Erl)
End Sub

Function IsFormProtected(oDoc) As Boolean
    IsFormProtected = oDoc.createInstance("com.sun.star.text.DocumentSettings").getPropertyValue("ProtectForm")
End Function

REM --- Parameters of a fieldmark ---------------------------------------------------------------

Private Function HasParameter(oField, sName As String) As Boolean
    Dim oParams
    oParams = oField.getParameters()
    HasParameter = oParams.hasByName(sName)
End Function

Private Function ParameterValue(oField, sName As String)
    Dim oParams
    oParams = oField.getParameters()
    If oParams.hasByName(sName) Then ParameterValue = oParams.getByName(sName) Else ParameterValue = Empty
End Function

Private Function Parameter(oField, sName As String) As String
    Dim v
    v = ParameterValue(oField, sName)
    If IsEmpty(v) Then Parameter = "" Else Parameter = CStr(v)
End Function

Sub SetParameter(oField, sName As String, vValue)
    Dim oParams
    oParams = oField.getParameters()
    If oParams.hasByName(sName) Then
        oParams.replaceByName(sName, vValue)
    Else
        oParams.insertByName(sName, vValue)
    End If
End Sub
