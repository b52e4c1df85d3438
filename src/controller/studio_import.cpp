#include "controller/background.h"
#include "controller/studio.h"
#include "model/errors.h"
#include "model/files.h"
#include "model/image_classifier.h"
#include "model/photo.h"
#include "model/picture_import.h"
#include "model/topic.h"
#include "model/visual_hint.h"
#include "platform/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The check of a picture's bytes (Photo::generated) on its own lane, beside the hash and the write
// of the same bytes on the caller's: the file takes the time of the longer, not of both. A check
// left without being asked for its result (the bytes were known) is skipped if it has not begun,
// else it runs out unseen.
class Check {
public:
    Check(const QByteArray& bytes, QThreadPool* lane)
        : bytes_(bytes), wanted_(std::make_shared<std::atomic_bool>(true)),
          outcome_(QtConcurrent::run(
              lane, [bytes = QByteArray(bytes), wanted = wanted_]() mutable -> Outcome {
                  // The task and its result let go of the bytes before the caller learns the
                  // outcome, so that they never outlive the file's turn.
                  const QByteArray input = std::exchange(bytes, QByteArray());
                  if (!*wanted)
                      return {};
                  try {
                      QByteArray stored = Photo::generated(input);
                      if (Photo::storedAsIs(input))
                          return {};
                      return {std::move(stored), {}};
                  } catch (...) {
                      return {std::nullopt, std::current_exception()};
                  }
              })) {}
    ~Check() { *wanted_ = false; }
    Check(const Check&) = delete;
    Check& operator=(const Check&) = delete;

    // What to store of the bytes, once the check is done; throws what it failed with.
    QByteArray stored() const {
        Outcome outcome = outcome_.result();
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        return outcome.remade ? std::move(*outcome.remade) : bytes_;
    }

private:
    // A QFuture would turn every failure that isn't a QException into QUnhandledException.
    struct Outcome {
        std::optional<QByteArray> remade; // none when the bytes are stored as they are
        std::exception_ptr failure;
    };
    QByteArray bytes_;
    std::shared_ptr<std::atomic_bool> wanted_;
    QFuture<Outcome> outcome_;
};

// A picture file written before its check has decided on it: removed again unless kept.
class Written {
public:
    explicit Written(const Files& profile) : profile_(profile) {}
    ~Written() {
        if (name_)
            QFile::remove(profile_.picturesFolder() + QLatin1Char('/') + *name_);
    }
    Written(const Written&) = delete;
    Written& operator=(const Written&) = delete;

    void store(const QByteArray& bytes) { name_ = profile_.store(bytes); }
    bool done() const { return name_.has_value(); }
    QString keep() { return *std::exchange(name_, std::nullopt); }

private:
    const Files& profile_;
    std::optional<QString> name_;
};

// Reads, checks, files and stores one picture of a folder. Runs off the GUI thread, with the
// check on `checkLane`, and touches only what it is handed. Nothing for content that is already
// known; throws when the file cannot be read, decoded or stored. Every decoded image is gone
// when it returns, so memory does not grow with the folder.
std::optional<Picture> admit(const QUrl& file, const Files& profile, const QSet<QString>& known,
                             const ImageClassifier& classifier, double date,
                             QThreadPool* checkLane) {
    // Read once: the bytes hashed are the bytes checked and stored, however the file changes.
    const QByteArray bytes = Photo::fileData(file);
    const Check check(bytes, checkLane);
    const QString hash = PictureImport::importHash(bytes);
    // A duplicate costs one read and one hash; what its check finds is never looked at.
    if (known.contains(hash))
        return std::nullopt;
    // Bytes stored as they are go to disk while the check decodes; others are what it makes.
    Written written(profile);
    if (Photo::storedAsIs(bytes))
        written.store(bytes);
    const QByteArray stored = check.stored();
    if (!written.done())
        written.store(stored);

    Picture picture;
    picture.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    picture.title = PictureImport::title(QFileInfo(file.toLocalFile()).completeBaseName());
    if (picture.title.isEmpty())
        picture.title = QStringLiteral("Bild");
    picture.credit = QStringLiteral("Eigene Datei");
    picture.group = QStringLiteral("Eigene");
    picture.type = Picture::Origin::original;
    picture.date = date;
    picture.importHash = hash;

    // The name says it more surely than the picture; the classifier only runs without a match.
    std::optional<Topic::World> world = Topic::world(picture.title);
    if (!world)
        world = Topic::world(Topic::classify(stored, classifier));
    if (world) {
        picture.group = world->category;
        picture.profile = Bildprofil{world->notes + QLatin1Char(' ') + VisualHint::make(stored),
                                     world->category, world->ideas, false};
    }

    picture.file = written.keep();
    return picture;
}

QString summary(qsizetype added, qsizetype visible, qsizetype skipped) {
    QString text =
        added == 1 ? QStringLiteral("1 Bild") : QString::number(added) + QStringLiteral(" Bilder");
    text += QStringLiteral(" lokal gespeichert.");
    if (skipped > 0)
        text += QLatin1Char(' ') + QString::number(skipped) + QStringLiteral(" übersprungen.");
    if (visible < added)
        text += QStringLiteral(" Wähle «Alle» in den Sammlungen, um alle neuen Bilder zu sehen.");
    return text;
}

} // namespace

void Studio::setProgress(const QString& text) {
    busy = text;
    Q_EMIT changed();
}

QCoro::Task<void> Studio::importFolder(QUrl folder) {
    if (!busy.isEmpty() || readOnly_)
        co_return;
    QPointer<Studio> self(this);
    problem.clear();
    message.clear();
    BusyGuard busyLock(*this, QStringLiteral("Ordner wird gelesen …"));

    QList<QUrl> list;
    try {
        auto listing = inBackground([folder] { return PictureImport::folderContents(folder); });
        list = co_await std::move(listing);
    } catch (...) {
        if (self)
            report(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    if (list.isEmpty()) {
        report(NoteError(QStringLiteral("In diesem Ordner sind keine unterstützten Bilder. "
                                        "Unterordner werden ausgelassen.")));
        co_return;
    }

    // The trash counts too: a picture that was deleted comes back by restoring it.
    QSet<QString> known;
    for (const Picture& picture : std::as_const(state.pictures))
        if (picture.importHash)
            known.insert(*picture.importHash);
    if (state.removed)
        for (const RemovedPicture& entry : std::as_const(*state.removed))
            if (entry.picture.importHash)
                known.insert(*entry.picture.importHash);

    QList<Picture> added;
    qsizetype duplicates = 0;
    qsizetype failures = 0;
    // One file after the other: the next starts only once the last result is applied.
    for (qsizetype i = 0; i < list.size(); ++i) {
        setProgress(QStringLiteral("Bild %1 von %2 …").arg(i + 1).arg(list.size()));
        // The lanes outlive the work: the destructor waits for both.
        auto work = [file = list.at(i), profile = files, known, classifier = platform_.classifier,
                     date = referenceSeconds(platform_.clock->now()), unrecorded = unrecorded_,
                     checkLane = &checkLane_] {
            std::optional<Picture> made = admit(file, profile, known, *classifier, date, checkLane);
            if (made)
                unrecorded->add(made->file);
            return made;
        };
        std::optional<Picture> made;
        bool failed = false;
        try {
            auto step = inBackground(std::move(work), &importLane_);
            made = co_await std::move(step);
        } catch (...) {
            // Counted only; the summary does not say which file failed or why.
            failed = true;
        }
        if (!self)
            co_return;
        if (failed) {
            ++failures;
        } else if (!made) {
            ++duplicates;
        } else {
            known.insert(*made->importHash);
            added.append(std::move(*made));
        }
    }

    if (added.isEmpty()) {
        if (failures > 0)
            report(NoteError(QStringLiteral("Keine neuen Bilder. ") + QString::number(failures) +
                             QStringLiteral(" Dateien liessen sich nicht öffnen. Maximal 32 MB "
                                            "pro Bild.")));
        else
            notice(QStringLiteral("Diese Bilder sind bereits in Halvea."));
        co_return;
    }

    const CollectionState kept = state;
    const bool wasEmpty = state.pictures.isEmpty();
    qsizetype visible = 0;
    std::optional<Picture> firstVisible;
    for (const Picture& picture : std::as_const(added)) {
        if (!state.inSelection(picture))
            continue;
        if (!firstVisible)
            firstVisible = picture;
        ++visible;
    }
    state.pictures = added + state.pictures;
    if (firstVisible)
        state.visit(*firstVisible);
    else if (wasEmpty)
        state.visit(added.first());

    const bool saved = save();
    unrecorded_->forget(added);
    if (!saved) {
        // save() has shown why; the written files must not outlive the failed import.
        state = kept;
        for (const Picture& picture : std::as_const(added))
            QFile::remove(files.url(picture));
        co_return;
    }
    show(Route::Case::home);
    notice(summary(added.size(), visible, duplicates + failures));
}
