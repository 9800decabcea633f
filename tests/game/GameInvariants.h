#pragma once
// The board's records checked against each other and against the board
// geometry, each counted afresh rather than taken from the rules' own
// bookkeeping:
// - the busy-frag lists are parallel, each busy frag is listed once and holds
//   one piece (or is blocked), and a piece on a busy frag is on the board;
// - every board piece is on as many busy frags as it has cells, with its
//   cells' types, and those frags lie under its picture;
// - the open ends are the free (or ghost) frags toward which a connector of
//   a busy frag points;
// - a board at rest in play shows an open end, when it has one;
// - a level shown as complete has no open end, and its pieces (those on
//   bonus points aside) are joined into one link by facing connectors.
// Only a shown board (in play or frozen) is judged.
#include <string>

class TQorGameRules;

// The first broken invariant, described; empty when all hold.
std::string CheckGameInvariants(const TQorGameRules& rules);
