#pragma once
// The docking layout in the settings store under "BarState": the main window's saved state as
// text, beside the ids of the bars it holds. A state naming a bar the frame lacks (an older or
// foreign layout) is not applied, nor are the bars' stored sizes.
#include <QByteArray>
#include <QList>

class QMainWindow;

inline constexpr char kBarStateSection[] = "BarState";

void SaveBarState(QMainWindow& frame, const QList<int>& barIds);
// The saved state when every id it names is one of `barIds`; empty otherwise or when none.
QByteArray LoadUsableBarState(const QList<int>& barIds);
