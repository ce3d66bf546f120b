#pragma once

#include <functional>

namespace korva::db {
class Connection;
class DataSet;
}

namespace korva::forms {

// The program rights of the session's user: true where the right is withheld.
struct Direitos {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};
Direitos LeDireitos(db::Connection &db);

// Writes a dataset's cached changes as one unit of work: applies them, runs the pre-commit hook
// (0 after a save, 1 after a delete) and ends it. Alone it owns its transaction, commits it, and
// rolls it back on any error (nothing of it is kept). Inside a caller's transaction it works
// under a savepoint: an error undoes only its own statements and passes on, leaving the caller's
// transaction usable and the caller to commit or roll back. The dataset forgets the changes only
// once they are written.
void GravaAlteracoes(db::DataSet &dados, int operacao, const std::function<void(int)> &onCommit);

} // namespace korva::forms
