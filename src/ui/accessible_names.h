#pragma once

#include <QString>

struct FieldBinding;
class QLabel;

// Names a field for screen readers and UI automation after the label beside it
// (with no label, by what it holds) and, where `describeRange`, describes it by
// the values it takes ("0 到 65535"). The edit field inside a selector, which
// is what takes the focus, gets the same. Labels and buttons keep the name Qt
// takes from their caption, so it follows the caption.
void nameForAccessibility(const FieldBinding &field, bool describeRange = true);

// The status line, the pass/fail indicator and the version indicator get no
// name of their own: Qt then names a label by its current text and announces
// every change of it. What each one is for goes into its description.
void describeIndicators(QLabel *status, QLabel *check, QLabel *version);

// The position field's description while its number is stale: no answer to
// the position read for a while.
QString positionStaleText();
// The accessible descriptions of Label19 and Label20.
QString checkIndicatorText();
QString versionIndicatorText();
// An indicator's description while it shows what is no longer current.
QString staleText(const QString &description);
