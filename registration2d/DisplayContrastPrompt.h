#pragma once

class QWidget;

// Asks both registration panels' display contrast until the pair is valid; false when the person
// cancels. low and high come in as the values shown and go out as the values taken.
bool AskDisplayContrast(QWidget* parent, int& low, int& high);
