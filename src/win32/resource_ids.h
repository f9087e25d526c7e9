// The ids of the editor's Windows resources and of its controls and
// commands, shared by the resource script and the windows' code.
#pragma once

// Resources.
#define IDI_MAINICON 1  // the application icon (MAINICON)
#define IDB_FIND 101    // glyphs, 17 x 15 on silver
#define IDB_OPEN 102
#define IDB_SAVE 103
#define IDD_FORM2 200  // the editor dialog

// Controls of the main window.
#define IDC_LISTVIEW1 1001
#define IDC_PANEL1 1002
#define IDC_STATUSBAR1 1003
#define IDC_EDIT2 1004
#define IDC_BITBTN1 1011  // Open
#define IDC_BITBTN2 1012  // Save
#define IDC_BITBTN3 1013  // Find
#define IDC_BITBTN4 1014  // Next
#define IDC_BITBTN5 1015  // About

// Commands of the popup menu and the keys.
#define IDM_N1 2001          // Edit
#define IDM_N2 2002          // Delete
#define IDM_N3 2003          // Add new
#define IDM_DELETEOLD1 2004  // Delete old
#define IDM_UNDO1 2005
#define IDM_REDO1 2006
#define IDM_HIDEEXPIRED1 2007
#define IDM_FOCUS_SEARCH 2010  // Ctrl+F: to the search box
#define IDM_TEXT_UNDO 2011     // Ctrl+Z in the search box: its own text
#define IDM_TEXT_REDO 2012     // Ctrl+Y, Ctrl+Shift+Z in the search box

// Controls of the editor dialog; OK is the default button (Enter), and
// IDCANCEL (Esc) is taken as Cancel.
#define IDC_FORM2_BITBTN1 2101  // OK
#define IDC_FORM2_BITBTN2 2102  // Cancel
#define IDC_FORM2_LABEL1 2111   // Label1 .. Label7: 2111 .. 2117
#define IDC_FORM2_EDIT1 2121    // Edit1 .. Edit7: 2121 .. 2127
