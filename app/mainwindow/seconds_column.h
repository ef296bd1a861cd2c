#pragma once

class CallGrid;

// Gives the grid's Sec column the width that shows its every text whole: the lengths of calls
// alone, or with kept selections beside them while the list shows any, the room taken from or
// given back to Description, so the grid keeps its width.
void fitSecondsColumn(CallGrid &grid, bool keptShown);
