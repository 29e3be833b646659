#pragma once

#include <QSaveFile>

namespace tolvane {

// A file written whole or not at all: QSaveFile (written into a temporary
// file beside it, put in place by commit), whose commit also refuses when
// the last bytes it held back never reached the disk. QSaveFile::commit
// alone (Qt 6.4) puts such a file in place, so a full disk turned a small
// export or settings file into an empty one and reported success.
class WholeFile : public QSaveFile {
public:
    using QSaveFile::QSaveFile;

    // Puts the file in place when every byte written reached the disk;
    // otherwise removes the temporary file, leaves the old file as it was,
    // and errorString() says why (a full disk, no rights).
    bool commit() {
        if (!flush()) {
            const QString why = errorString();
            cancelWriting();
            (void)QSaveFile::commit();
            setErrorString(why);
            return false;
        }
        return QSaveFile::commit();
    }
};

} // namespace tolvane
