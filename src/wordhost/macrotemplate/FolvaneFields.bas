REM Legacy form fields of the document being filled: the office keeps them as fieldmarks in the
REM text portions of the body and its tables.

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
Private mFieldIndex As String

Private Const PlaceElsewhere = 0
Private Const PlaceInBody = 1
Private Const PlaceUnknown = 2

Private mBody
Private mBodyTables()
Private mBodyTableCount As Long
Private mBodyTablesKnown As Boolean
Private mLastTable
Private mLastTablePlace As Integer

Private mOpenMarks()
Private mOpenCount As Long
Private mTrackMarks As Boolean
Private mNeedMarks As Boolean

REM Names as the office gives them: a text field's fieldmark name; a check box's parameter
REM Checkbox_Name, else the ordinary bookmark around it (check boxes from Word files); date fields
REM and drop-downs their fieldmark name unless the office made it up, else the bookmark around them.
REM The fields are found by searching for the characters that start them, which costs little;
REM walking every paragraph and table cell costs much more and is done only when a field needs
REM the bookmark around it for its name (a bookmark may open before a table and close after it).
Sub CollectFormFields(oDoc)
    If TakeKeptFormFields(oDoc) Then Exit Sub
    mTrackMarks = False
    mNeedMarks = False
    If Not SearchFormFields(oDoc) Then WalkFormFields(oDoc)
    If mNeedMarks Then
        mTrackMarks = True
        WalkFormFields(oDoc)
    End If
    IndexFormFields()
    KeepFormFields(oDoc)
End Sub

Private Sub ClearFormFields()
    mFieldCount = 0
    ReDim mFields(15)
    ReDim mFieldNames(15)
    ReDim mFieldKinds(15)
    ReDim mFieldNamedByBookmark(15)
    mOpenCount = 0
    ReDim mOpenMarks(15)
End Sub

REM The start characters of text fieldmarks (7) and of check boxes and drop-downs (6), in
REM document order. False where the search might not see every field the walk finds: a search
REM leaves out hidden sections, and tracked changes while they are not shown.
Private Function SearchFormFields(oDoc) As Boolean
    SearchFormFields = False
    On Error GoTo Failed
    If HasHiddenSections(oDoc) Then Exit Function
    If oDoc.getRedlines().hasElements() Then Exit Function
    Dim oSearch, oFound, i As Long
    oSearch = oDoc.createSearchDescriptor()
    oSearch.SearchRegularExpression = True
    oSearch.SearchString = "[\x{0006}\x{0007}]"
    oFound = oDoc.findAll(oSearch)
    ClearFormFields()
    mBody = oDoc.getText()
    mBodyTablesKnown = False
    mLastTable = Empty
    Dim nPlace As Integer
    For i = 0 To oFound.getCount() - 1
        nPlace = PlaceOf(oDoc, oFound.getByIndex(i))
        If nPlace = PlaceUnknown Then Exit Function
        If nPlace = PlaceInBody Then AddFoundFormField(oFound.getByIndex(i))
    Next i
    SearchFormFields = True
    Exit Function
Failed:
    NoteError("searching form fields", Erl)
End Function

Private Function HasHiddenSections(oDoc) As Boolean
    HasHiddenSections = False
    Dim oSections, i As Long, oSection
    oSections = oDoc.getTextSections()
    For i = 0 To oSections.getCount() - 1
        oSection = oSections.getByIndex(i)
        If Not oSection.IsVisible Or Not oSection.IsCurrentlyVisible Then
            HasHiddenSections = True
            Exit Function
        End If
    Next i
End Function

REM The portions of a found start character are its fieldmark and bookmarks that start or end there.
Private Sub AddFoundFormField(oFound)
    Dim oPortions, oPortion, sType As String
    oPortions = oFound.createEnumeration().nextElement().createEnumeration()
    Do While oPortions.hasMoreElements()
        oPortion = oPortions.nextElement()
        sType = oPortion.TextPortionType
        If sType = "TextFieldStart" Or sType = "TextFieldStartEnd" Then
            AddFormField(oPortion.Bookmark)
            Exit Do
        End If
    Loop
End Sub

REM Whether a place is one the walk reaches: the body or a table in it. Headers, footers, frames
REM and notes are not; a table in a table cannot be told from one in a header without the walk.
REM Fields come in runs within one table, so the last table's answer is kept.
Private Function PlaceOf(oDoc, oPlace) As Integer
    If EqualUnoObjects(oPlace.getText(), mBody) Then
        PlaceOf = PlaceInBody
        Exit Function
    End If
    Dim oTable
    oTable = oPlace.TextTable
    If IsEmpty(oTable) Then
        PlaceOf = PlaceElsewhere
        Exit Function
    End If
    If Not IsEmpty(mLastTable) Then
        If EqualUnoObjects(oTable, mLastTable) Then
            PlaceOf = mLastTablePlace
            Exit Function
        End If
    End If
    If Not IsEmpty(oPlace.TextFrame) Then
        PlaceOf = PlaceElsewhere
    ElseIf Not IsEmpty(oTable.getAnchor().TextTable) Then
        PlaceOf = PlaceUnknown
    ElseIf IsBodyTable(oDoc, oTable) Then
        PlaceOf = PlaceInBody
    Else
        PlaceOf = PlaceElsewhere
    End If
    mLastTable = oTable
    mLastTablePlace = PlaceOf
End Function

REM The tables of the body itself, read once per search and only when a field is in a table.
Private Function IsBodyTable(oDoc, oTable) As Boolean
    IsBodyTable = False
    Dim i As Long
    If Not mBodyTablesKnown Then
        Dim oElements, oElement
        mBodyTableCount = 0
        ReDim mBodyTables(7)
        oElements = mBody.createEnumeration()
        Do While oElements.hasMoreElements()
            oElement = oElements.nextElement()
            If oElement.supportsService("com.sun.star.text.TextTable") Then
                ' Not as a one-line If: this Basic then loses what the array holds.
                If mBodyTableCount > UBound(mBodyTables) Then
                    ReDim Preserve mBodyTables(2 * mBodyTableCount)
                End If
                mBodyTables(mBodyTableCount) = oElement
                mBodyTableCount = mBodyTableCount + 1
            End If
        Loop
        mBodyTablesKnown = True
    End If
    For i = 0 To mBodyTableCount - 1
        If EqualUnoObjects(mBodyTables(i), oTable) Then
            IsBodyTable = True
            Exit Function
        End If
    Next i
End Function

Private Sub WalkFormFields(oDoc)
    ClearFormFields()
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

REM --- Kept from call to call while the host fills one document -----------------------------

REM From BeginFill to EndFill the host makes its calls on one document, and the form fields found
REM by the first call serve the later ones: as long as no call inserted files or replaced a field,
REM and every field kept is still in the document (a text written over a field takes it away).
REM Only Globals outlive a call.
Global FolvaneFillDoc
Global FolvaneFilling As Boolean
Global FolvaneFieldsKept As Boolean
Global FolvaneKeptCount As Long
Global FolvaneKeptFields
Global FolvaneKeptNames
Global FolvaneKeptKinds
Global FolvaneKeptByMark
Global FolvaneKeptIndex As String

Sub OpenFill(oDoc)
    FolvaneFillDoc = oDoc
    FolvaneFilling = True
    ForgetFormFields()
End Sub

Sub CloseFill()
    FolvaneFilling = False
    FolvaneFillDoc = Empty
    ForgetFormFields()
End Sub

Function IsFilling(oDoc) As Boolean
    IsFilling = False
    If FolvaneFilling Then IsFilling = EqualUnoObjects(oDoc, FolvaneFillDoc)
End Function

REM After a change that may have added or removed form fields.
Sub ForgetFormFields()
    FolvaneFieldsKept = False
    FolvaneKeptCount = 0
    FolvaneKeptFields = Empty
    FolvaneKeptNames = Empty
    FolvaneKeptKinds = Empty
    FolvaneKeptByMark = Empty
    FolvaneKeptIndex = ""
End Sub

Private Sub KeepFormFields(oDoc)
    If Not IsFilling(oDoc) Then Exit Sub
    FolvaneKeptCount = mFieldCount
    FolvaneKeptFields = mFields
    FolvaneKeptNames = mFieldNames
    FolvaneKeptKinds = mFieldKinds
    FolvaneKeptByMark = mFieldNamedByBookmark
    FolvaneKeptIndex = mFieldIndex
    FolvaneFieldsKept = True
End Sub

Private Function TakeKeptFormFields(oDoc) As Boolean
    TakeKeptFormFields = False
    If Not FolvaneFieldsKept Then Exit Function
    If Not IsFilling(oDoc) Then Exit Function
    Dim i As Long
    For i = 0 To FolvaneKeptCount - 1
        If Not IsFieldInDocument(FolvaneKeptFields(i)) Then
            ForgetFormFields()
            Exit Function
        End If
    Next i
    mFieldCount = FolvaneKeptCount
    mFields = FolvaneKeptFields
    mFieldNames = FolvaneKeptNames
    mFieldKinds = FolvaneKeptKinds
    mFieldNamedByBookmark = FolvaneKeptByMark
    mFieldIndex = FolvaneKeptIndex
    TakeKeptFormFields = True
End Function

REM A field whose text was deleted answers nothing more.
Private Function IsFieldInDocument(oField) As Boolean
    On Error GoTo Gone
    IsFieldInDocument = oField.getFieldType() <> ""
    Exit Function
Gone:
    IsFieldInDocument = False
End Function

REM The names with their positions, in document order, as one text: Chr(1) name Chr(2) position,
REM and a closing Chr(1). Looking a name up in it is one search; a loop over the names in Basic
REM costs more than the office's work on a form of a hundred fields. Empty when a name holds
REM either mark itself.
Private Sub IndexFormFields()
    Dim i As Long, sIndex As String
    mFieldIndex = ""
    sIndex = ""
    For i = 0 To mFieldCount - 1
        If HasIndexMark(mFieldNames(i)) Then Exit Sub
        sIndex = sIndex & Chr(1) & mFieldNames(i) & Chr(2) & CStr(i)
    Next i
    mFieldIndex = sIndex & Chr(1)
End Sub

Private Function HasIndexMark(sName As String) As Boolean
    HasIndexMark = InStr(1, sName, Chr(1), 0) > 0 Or InStr(1, sName, Chr(2), 0) > 0
End Function

REM The first form field of that name (exact comparison), -1 when there is none.
Function FindFormField(sName) As Long
    FindFormField = -1
    If VarType(sName) <> V_STRING Then Exit Function
    If sName = "" Then Exit Function
    Dim i As Long
    If mFieldIndex = "" Or HasIndexMark(sName) Then
        For i = 0 To mFieldCount - 1
            If mFieldNames(i) = sName Then
                FindFormField = i
                Exit Function
            End If
        Next i
        Exit Function
    End If
    Dim sKey As String, nAt As Long, nEnd As Long
    sKey = Chr(1) & sName & Chr(2)
    nAt = InStr(1, mFieldIndex, sKey, 0)
    If nAt = 0 Then Exit Function
    nAt = nAt + Len(sKey)
    nEnd = InStr(nAt, mFieldIndex, Chr(1), 0)
    FindFormField = CLng(Mid(mFieldIndex, nAt, nEnd - nAt))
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
