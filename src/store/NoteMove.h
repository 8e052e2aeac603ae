#pragma once

namespace zettlix {

class Dataset;
class Table;

// Moves the current note of a dataset into a new row of a table: a field-by-field copy,
// a post, and only then the deletion of the source row, all in one transaction that
// first takes both tables' change counters in one fixed order, so that moves in opposite
// directions never wait for each other in a circle. A failing step leaves both tables as
// they were and both datasets browsing, re-read, with nothing pending; the error goes on.
void moveNote(Dataset& from, Table& into);

} // namespace zettlix
