// Resource and control ids of the clock item, shared by the resource script and the
// code that drives the options dialog.
#pragma once

// The options dialog.
#define IDD_OPTIONS 500

#define IDC_CLOCK_FILE 1003
#define IDC_CANCEL_BUTTON 1008
#define IDC_ALIGN_LEFT 1009
#define IDC_ALIGN_CENTER 1010
#define IDC_ALIGN_RIGHT 1011
#define IDC_SHOW_SECOND_HAND 1013
#define IDC_MARGIN 1014
#define IDC_MARGIN_VALUE 1015
