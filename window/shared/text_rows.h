#pragma once

class QLabel;
class QWidget;

// A text's place that keeps the height of `rows` lines of its font, whatever
// the text says: a line that grows, wraps or goes moves nothing under it. A
// longer text is cut at the bottom (give it a tooltip with the whole).
void KeepTextRows(QLabel& label, int rows);
// The same for a holder of a label that comes and goes.
void KeepTextRows(QWidget& holder, const QLabel& label, int rows);
