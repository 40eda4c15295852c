#pragma once
// The hand-shake between the card window and the card picker: 1 the picker is open, 99 a card was chosen and
// its name stands in the card window's search box, 0 idle. The card window looks at it whenever it becomes
// active and sets it back to 0.
namespace cards {

inline int PickState = 0;
// With a card chosen: its record number, so that the card window shows that card and not another whose name
// begins the same way. 0 when none was handed back.
inline int PickRecord = 0;

constexpr int PickOpened = 1;
constexpr int PickChosen = 99;

}  // namespace cards
