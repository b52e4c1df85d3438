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

#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace {

// A picture file written before the rest of its first step has succeeded: removed again unless
// kept. A check that runs later removes a copy that fails it itself.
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
    QString keep() { return *std::exchange(name_, std::nullopt); }

private:
    const Files& profile_;
    std::optional<QString> name_;
};

// Checks a picture stored as it was read, from its stored copy, on `lane`; a copy that fails is
// removed. Its outcome is the failure, or none.
QFuture<std::exception_ptr> checkStored(QString path, QThreadPool* lane) {
    return QtConcurrent::run(lane, [path = std::move(path)]() -> std::exception_ptr {
        try {
            QFile stored(path);
            if (!stored.open(QIODevice::ReadOnly))
                throw SystemError(stored.errorString());
            Photo::requireDecodable(stored);
            return {};
        } catch (...) {
            QFile::remove(path);
            return std::current_exception();
        }
    });
}

// What the first step of a file answers.
struct Admission {
    std::optional<Picture> picture; // none: the content is known, or a twin's
    // The content of an earlier file of this run whose outcome was not yet known: a duplicate if
    // that file was added, else this one is admitted on its own.
    std::optional<QString> twin;
    // For bytes stored as they were read: their check, still running over the stored copy.
    std::optional<QFuture<std::exception_ptr>> check;
    std::exception_ptr failure;
};

// The import hashes of a run's files that were neither known nor twins, in the order the import
// lane met them; its jobs run one at a time, so only one touches them at once.
using Met = std::shared_ptr<QSet<QString>>;

// Reads, files and stores one picture of a folder. Runs off the GUI thread and touches only what
// it is handed. A picture stored as it was read is checked afterwards on `checkLane`, so that
// the next files are read, hashed and written meanwhile. `met` is null for a file admitted on
// its own. Throws when the file cannot be read, decoded or stored. Every decoded image is gone
// when it returns, so memory does not grow with the folder.
Admission admit(const QUrl& file, const Files& profile, const QSet<QString>& known, const Met& met,
                const ImageClassifier& classifier, double date, QThreadPool* checkLane) {
    // Read once: the bytes hashed are the bytes checked and stored, however the file changes.
    const QByteArray bytes = Photo::fileData(file);
    const QString hash = PictureImport::importHash(bytes);
    // A duplicate costs one read and one hash: it is never decoded.
    if (known.contains(hash))
        return {};
    if (met) {
        if (met->contains(hash))
            return {std::nullopt, hash, {}, {}};
        met->insert(hash);
    }
    const bool asIs = Photo::storedAsIs(bytes);
    if (asIs)
        Photo::requireWhole(bytes);
    const QByteArray stored = asIs ? bytes : Photo::generated(bytes);
    Written written(profile);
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
    std::optional<QFuture<std::exception_ptr>> check;
    if (asIs)
        check = checkStored(profile.url(picture), checkLane);
    return {std::move(picture), std::nullopt, std::move(check), {}};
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
    const Met met = std::make_shared<QSet<QString>>();
    // The first step of a file on the import lane. The lane outlives the work: the destructor
    // waits for it, and then for the checks it started.
    const auto start = [&](qsizetype index, const Met& twins) {
        return QtConcurrent::run(
            &importLane_,
            [file = list.at(index), profile = files, known, twins,
             classifier = platform_.classifier, date = referenceSeconds(platform_.clock->now()),
             unrecorded = unrecorded_, checkLane = &checkLane_]() -> Admission {
                try {
                    Admission admitted =
                        admit(file, profile, known, twins, *classifier, date, checkLane);
                    if (admitted.picture)
                        unrecorded->add(admitted.picture->file);
                    return admitted;
                } catch (...) {
                    return {std::nullopt, std::nullopt, {}, std::current_exception()};
                }
            });
    };
    // Outcomes are applied one file after the other, in list order; the files after the next
    // are read, hashed and stored while those before them are checked.
    std::deque<QFuture<Admission>> ahead;
    for (qsizetype i = 0; i < list.size(); ++i) {
        setProgress(QStringLiteral("Bild %1 von %2 …").arg(i + 1).arg(list.size()));
        while (qsizetype(ahead.size()) <= importAhead && i + qsizetype(ahead.size()) < list.size())
            ahead.push_back(start(i + qsizetype(ahead.size()), met));
        QFuture<Admission> step = std::move(ahead.front());
        ahead.pop_front();
        Admission admitted = co_await step;
        if (!self)
            co_return;
        if (admitted.twin && !known.contains(*admitted.twin)) {
            // Its twin was not added: it is a file of its own after all.
            QFuture<Admission> alone = start(i, nullptr);
            admitted = co_await alone;
            if (!self)
                co_return;
        }
        if (admitted.check) {
            QFuture<std::exception_ptr> check = *admitted.check;
            admitted.failure = co_await check;
            if (!self)
                co_return;
        }
        if (admitted.failure) {
            // Counted only; the summary does not say which file failed or why.
            ++failures;
        } else if (!admitted.picture) {
            ++duplicates;
        } else {
            known.insert(*admitted.picture->importHash);
            added.append(std::move(*admitted.picture));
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
