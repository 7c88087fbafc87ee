// The numbers of the program's commands, controls and texts, shared by the
// resource script and the program.
#pragma once

// Menu commands
#define IDM_NEWSEARCH      110
#define IDM_OPEN           111
#define IDM_SAVE           112
#define IDM_SAVEAS         113
#define IDM_EXIT           114
#define IDM_ABOUT          115
#define IDM_SORTPATH       116
#define IDM_SORTNAME       117
#define IDM_REGISTERSLOT1  175
#define IDM_REGISTERSLOT2  176
#define IDM_REGISTERSLOT3  177
#define IDM_CLEARSELECTED  178
#define IDM_DELETESELECTED 179

// Main window controls; their ids are also their commands
#define IDC_SLOT1      200
#define IDC_SLOT2      201
#define IDC_SLOT3      202
#define IDC_OPTIONS    203
#define IDC_SEARCH     204
#define IDC_EXIT       205
#define IDC_RESULTLIST 206
#define IDM_DRAGFILES  222

// D_KENSAKU, the search criteria
#define IDC_PATTERN   192
#define IDC_DRIVELIST 193
#define IDC_KEEPLIST  194
#define IDC_CLEARLIST 195
#define IDC_FASTMODE  196

// D_KENSAKUCYU, the search run
#define IDM_RUNSEARCH 500
#define IDC_RUNPATH   501
#define IDC_RUNLABEL  502
#define IDC_RUNCOUNT  503

// D_DIRGET, the directory chooser
#define IDC_DIRLIST 190
#define IDC_DIRPATH 191
#define IDC_DIROK   192

// D_APP, the slot registration
#define IDC_APPCOMMAND    360
#define IDC_APPWORKDIR    361
#define IDC_APPICONFILE   362
#define IDC_APPBROWSE     364
#define IDC_APPICONBROWSE 365
#define IDC_APPCLEAR      366
#define IDC_APPMAXIMIZED  367
#define IDC_APPMINIMIZED  368
#define IDC_APPNORMAL     369
#define IDC_APPDIRBROWSE  370
#define IDC_APPICONLIST   371
#define IDC_APPONEPERFILE 372

// String table
#define IDS_SLOTPROGRAMTITLE  302
#define IDS_SLOTPROGRAMFILTER 303
#define IDS_SAVETITLE         304
#define IDS_SAVEFILTER        305
#define IDS_OPENTITLE         306
#define IDS_OPENFILTER        307
#define IDS_CLASSERROR        308
#define IDS_WINDOWERROR       309
#define IDS_NODRIVE           310
#define IDS_BADPATTERN        311
#define IDS_NOSLOTPROGRAM     313
#define IDS_STARTFAILED       314
#define IDS_CONFIRMDELETE     315
#define IDS_NOMEMORY          316
#define IDS_NOSELECTION       317
#define IDS_NOFILENAME        318
#define IDS_CANNOTOPEN        319
#define IDS_NOTRESULTFILE     320
#define IDS_SAVECHANGES       321
#define IDS_BADDRIVE          322
#define IDS_ICONFILETITLE     323
#define IDS_ICONFILEFILTER    324
#define IDS_FIELDMISSING      325
#define IDS_NOICON            326
#define IDS_SLOTFROMFILE      327
