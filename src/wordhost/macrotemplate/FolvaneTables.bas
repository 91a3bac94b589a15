REM Tables from the host's tab and line break text: made in the document, given the table style
REM "Standart" and fitted to their content.

Option Explicit

Private Const TableStyleName = "Standart"

REM The table stands between the paragraph that ends with N_Start and the one that begins with
REM N_End, so that the next fill removes it with the text between the markers.
Sub InsertTableAtEndMarker(oDoc, sName As String, aRows)
    Dim oEnd, oText, oTable
    oEnd = mMarks.getByName(sName & EndSuffix).getAnchor()
    oText = oEnd.getText()
    oTable = oDoc.createInstance("com.sun.star.text.TextTable")
    oTable.initialize(UBound(aRows) + 1, UBound(aRows(0)) + 1)
    oText.insertTextContent(oText.createTextCursorByRange(oEnd.getStart()), oTable, False)
    oTable.setDataArray(aRows)
    ApplyTableStyle(oDoc, oTable)
    FitColumnsToContent(oDoc, oTable, aRows, oEnd)
End Sub

REM Rows at line breaks, columns at tabs; short rows are padded with empty cells.
Function TableRows(sValue As String)
    Dim sText As String
    sText = Replace(sValue, Chr(13) & Chr(10), Chr(13))
    sText = Replace(sText, Chr(10), Chr(13))
    ' A break that ends the text ends the last row; it does not start another.
    If Right(sText, 1) = Chr(13) Then sText = Left(sText, Len(sText) - 1)
    If sText = "" Then
        TableRows = Array()
        Exit Function
    End If
    Dim aLines, nCols As Long, i As Long, aCells
    aLines = Split(sText, Chr(13))
    nCols = 1
    For i = 0 To UBound(aLines)
        aCells = Split(aLines(i), Chr(9))
        If UBound(aCells) + 1 > nCols Then nCols = UBound(aCells) + 1
    Next i
    Dim aRows()
    ReDim aRows(UBound(aLines))
    For i = 0 To UBound(aLines)
        aRows(i) = TableRow(Split(aLines(i), Chr(9)), nCols)
    Next i
    TableRows = aRows
End Function

Private Function TableRow(aCells, nCols As Long)
    Dim aRow(), j As Long
    ReDim aRow(nCols - 1)
    For j = 0 To nCols - 1
        If j <= UBound(aCells) Then aRow(j) = aCells(j) Else aRow(j) = ""
    Next j
    TableRow = aRow
End Function

REM The table style is made in the document when it has none of that name, with the grid lines of
REM the office's default table style.
Private Sub ApplyTableStyle(oDoc, oTable)
    On Error GoTo Failed
    Dim oFamilies, oStyles
    oFamilies = oDoc.getStyleFamilies()
    If Not oFamilies.hasByName("TableStyles") Then Exit Sub
    oStyles = oFamilies.getByName("TableStyles")
    If Not oStyles.hasByName(TableStyleName) Then
        Dim oStyle
        oStyle = oDoc.createInstance("com.sun.star.style.TableStyle")
        oStyles.insertByName(TableStyleName, oStyle)
        CopyGridLines(oStyles, oStyles.getByName(TableStyleName))
    End If
    oTable.TableTemplateName = TableStyleName
    Exit Sub
Failed:
    NoteError("table style", Erl)
End Sub

Private Sub CopyGridLines(oStyles, oStyle)
    On Error GoTo Failed
    If Not oStyles.hasByName("Default Style") Then Exit Sub
    Dim oDefault, aParts, i As Long, oFrom, oTo
    oDefault = oStyles.getByName("Default Style")
    aParts = oStyle.getElementNames()
    For i = 0 To UBound(aParts)
        If oDefault.hasByName(aParts(i)) Then
            oFrom = oDefault.getByName(aParts(i))
            oTo = oStyle.getByName(aParts(i))
            oTo.LeftBorder = oFrom.LeftBorder
            oTo.RightBorder = oFrom.RightBorder
            oTo.TopBorder = oFrom.TopBorder
            oTo.BottomBorder = oFrom.BottomBorder
        End If
    Next i
    Exit Sub
Failed:
    NoteError("table style lines", Erl)
End Sub

REM Each column as wide as its widest cell text, the table no wider than the page's text area.
REM The font is read from each row's first cell (a heading row may differ from the others), the
REM room around the text from the first cell.
Private Sub FitColumnsToContent(oDoc, oTable, aRows, oPlace)
    On Error GoTo Failed
    Dim nCols As Long, nRows As Long, c As Long, r As Long
    nRows = UBound(aRows) + 1
    nCols = UBound(aRows(0)) + 1
    Dim aWidth()
    ReDim aWidth(nCols - 1)
    For c = 0 To nCols - 1
        aWidth(c) = 0
    Next c
    Dim oDevice, oCell, oFont, dScale As Double, dRoom As Double
    oDevice = CreateUnoService("com.sun.star.awt.Toolkit").createScreenCompatibleDevice(1, 1)
    oCell = oTable.getCellByPosition(0, 0)
    ' A little more keeps the measured text from wrapping on rounding.
    dRoom = oCell.LeftBorderDistance + oCell.RightBorderDistance + BorderWidth(oCell.LeftBorder) _
        + BorderWidth(oCell.RightBorder) + 20
    ' Rows mostly share their font; it is made anew only where it changes.
    Dim aFontProps, aFontValues, sFontKey As String, sLastFontKey As String
    aFontProps = Array("CharFontName", "CharWeight", "CharPosture", "CharHeight")
    sLastFontKey = ""
    For r = 0 To nRows - 1
        aFontValues = oTable.getCellByPosition(0, r).createTextCursor().getPropertyValues(aFontProps)
        sFontKey = aFontValues(0) & "|" & aFontValues(1) & "|" & CLng(aFontValues(2)) & "|" & aFontValues(3)
        If sFontKey <> sLastFontKey Then
            oFont = RowFont(oDevice, aFontValues, dScale)
            sLastFontKey = sFontKey
        End If
        For c = 0 To nCols - 1
            aWidth(c) = Max(aWidth(c), oFont.getStringWidth(aRows(r)(c)) * dScale + dRoom)
        Next c
    Next r
    Dim dTotal As Double, dAvailable As Double
    dTotal = 0
    For c = 0 To nCols - 1
        dTotal = dTotal + aWidth(c)
    Next c
    dAvailable = TextAreaWidth(oDoc, oPlace)
    If dAvailable > 0 And dTotal > dAvailable Then
        For c = 0 To nCols - 1
            aWidth(c) = aWidth(c) * dAvailable / dTotal
        Next c
        dTotal = dAvailable
    End If
    oTable.HoriOrient = com.sun.star.text.HoriOrientation.LEFT
    oTable.Width = CLng(dTotal)
    If nCols > 1 Then
        Dim aSeparators, nSum As Long, dPos As Double
        aSeparators = oTable.TableColumnSeparators
        nSum = oTable.TableColumnRelativeSum
        dPos = 0
        For c = 0 To nCols - 2
            dPos = dPos + aWidth(c)
            aSeparators(c).Position = CInt(dPos / dTotal * nSum)
        Next c
        oTable.TableColumnSeparators = aSeparators
    End If
    Exit Sub
Failed:
    NoteError("table width", Erl)
End Sub

Private Function Max(a As Double, b As Double) As Double
    If a > b Then Max = a Else Max = b
End Function

Private Function BorderWidth(aLine) As Double
    BorderWidth = aLine.OuterLineWidth + aLine.InnerLineWidth + aLine.LineDistance
End Function

REM The font of a cell's text (its name, weight, posture and height), measured large for precision;
REM dScale turns its widths into 1/100 mm.
Private Function RowFont(oDevice, aValues, dScale As Double)
    Const MeasureHeight = 100
    Dim aFont As New com.sun.star.awt.FontDescriptor
    aFont.Name = aValues(0)
    aFont.Height = MeasureHeight
    aFont.Weight = aValues(1)
    aFont.Slant = aValues(2)
    ' Points to 1/100 mm: 2540 / 72.
    dScale = aValues(3) * 2540 / 72 / MeasureHeight
    RowFont = oDevice.getFont(aFont)
End Function

REM The width of the page's text area at a place of the body.
Private Function TextAreaWidth(oDoc, oPlace) As Double
    On Error GoTo Failed
    TextAreaWidth = 0
    Dim oCursor, oPage
    oCursor = oPlace.getText().createTextCursorByRange(oPlace.getStart())
    oPage = oDoc.getStyleFamilies().getByName("PageStyles").getByName(oCursor.PageStyleName)
    TextAreaWidth = oPage.Width - oPage.LeftMargin - oPage.RightMargin
    Exit Function
Failed:
    TextAreaWidth = 0
End Function
