#pragma once

class QWidget;

// Names every control of the window for screen readers and UI automation.
// Labels and buttons keep the name Qt takes from their caption, so it follows
// the caption; fields are named by the label beside them, the three
// indicators by what they show. Qt 6.4 has no accessible identifier, so each
// control's own name goes into its accessible description.
void nameControlsForAccessibility(QWidget *form);
