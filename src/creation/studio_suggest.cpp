#include "controller/background.h"
#include "controller/studio.h"
#include "model/photo.h"
#include "model/topic.h"
#include "model/visual_hint.h"

namespace {

// Where a profile may move a draft that has no collection of its own.
const QString ownCollection = QStringLiteral("Eigene");

bool detailed(const std::optional<Bildprofil>& profile) {
    return profile && profile->detailed;
}

// The plan's own words, in which a topic may be named.
QString planTopic(const Direction& plan) {
    const QString shop =
        plan.id == QStringLiteral("vinyl") ? QStringLiteral("Plattenladen ") : QString();
    return shop + plan.name + QLatin1Char(' ') + plan.group;
}

} // namespace

QCoro::Task<void> Studio::suggestLocal(QByteArray bytes, Direction plan,
                                       std::optional<Picture> picture) {
    const QUuid token = artInput.token;
    QPointer<Studio> self(this);
    auto reading = inBackground([bytes] { return VisualHint::make(bytes); });
    const QString hint = co_await std::move(reading);
    if (!self || artInput.token != token)
        co_return;
    suggestWith(hint, bytes, plan, picture);
}

void Studio::suggestWith(const QString& hint, const QByteArray& bytes, const Direction& plan,
                         const std::optional<Picture>& picture) {
    // A pasted picture's screen is open before its hint is read: what the user chose or typed
    // meanwhile, and a profile it brought, stay.
    draftHint_ = std::pair{artInput.token, hint};
    if (artInput.profile) {
        Q_EMIT changed();
        return;
    }
    if (!artInput.manualGroup)
        artInput.group = plan.group;
    if (artInput.emphasis == artInput.suggestion)
        artInput.emphasis = hint;
    artInput.suggestion = hint;

    // A profile made by the service for this picture or its style says the most.
    if (picture && detailed(picture->profile)) {
        useProfile(*picture->profile, false);
        return;
    }
    for (const Picture& stored : state.pictures) {
        if (stored.styleKey() == plan.id && detailed(stored.profile)) {
            useProfile(*stored.profile, false);
            return;
        }
    }
    if (picture && picture->profile) {
        useProfile(*picture->profile, false);
        return;
    }
    if (const std::optional<Topic::World> world = Topic::world(planTopic(plan))) {
        useProfile(Topic::profile(*world, hint), plan.group == ownCollection);
        return;
    }

    // The labels of the picture may still name a topic; until they are known the draft has an
    // idea of its own.
    artInput.idea = state.nextScene(plan, std::nullopt, std::nullopt, QString());
    if (visionTask)
        visionTask->cancel();
    const TaskHandle handle;
    visionTask = handle;
    classifyDraft(bytes, plan, hint, artInput.token, handle);
    Q_EMIT changed();
}

QCoro::Task<void> Studio::classifyDraft(QByteArray bytes, Direction plan, QString hint, QUuid token,
                                        TaskHandle handle) {
    QPointer<Studio> self(this);
    std::optional<Topic::World> world;
    try {
        auto classifying = inBackground([bytes, classifier = platform_.classifier] {
            return Topic::world(Topic::classify(bytes, *classifier));
        });
        world = co_await std::move(classifying);
    } catch (...) {
        // Found nothing: the draft keeps its colour hint and idea.
    }
    if (!self || handle.isCancelled())
        co_return;
    visionTask = std::nullopt;
    // Whatever happened to the draft meanwhile wins over the labels.
    if (!world || artInput.token != token || artInput.profile || !busy.isEmpty() ||
        route_.kind != Route::Case::render)
        co_return;
    useProfile(Topic::profile(*world, hint), plan.group == ownCollection);
}

QCoro::Task<void> Studio::prepareVariation(Picture picture) {
    const std::optional<Picture> asked = state.picture(picture.id);
    if (!busy.isEmpty() || !asked)
        co_return;
    const QString path = files.url(*asked);

    QPointer<Studio> self(this);
    std::pair<QByteArray, QString> read;
    try {
        auto reading = inBackground([path] {
            QByteArray bytes = Photo::fileData(QUrl::fromLocalFile(path));
            QString hint = VisualHint::make(bytes);
            return std::pair{std::move(bytes), std::move(hint)};
        });
        read = co_await std::move(reading);
    } catch (...) {
        if (self)
            report(std::current_exception());
        co_return;
    }
    // The picture as it is now; another operation may have started or removed it meanwhile.
    if (!self || !busy.isEmpty())
        co_return;
    const std::optional<Picture> stored = state.picture(picture.id);
    if (!stored)
        co_return;

    Direction plan;
    plan.id = stored->styleKey();
    plan.group = stored->group;
    plan.name = stored->title;
    plan.reference = stored->id;
    plan.custom = false;

    ArtInput draft;
    draft.guide = PictureGuide::saved(*stored);
    draft.mode = Rendition::scene;
    draft.idea = state.nextScene(plan, std::nullopt, std::nullopt, QString());

    planned = plan;
    makingVariation = true;
    artInput = draft;
    suggestWith(read.second, read.first, plan, stored);
    show(Route::Case::render);
    considerAutomaticProfile();
}

void Studio::changeScene() {
    if (!planned || !busy.isEmpty())
        return;
    Direction plan = *planned;
    plan.group = artInput.group;
    const std::optional<QString> shown =
        artInput.idea ? std::optional<QString>(artInput.idea->id) : std::nullopt;
    artInput.idea = state.nextScene(plan, shown, artInput.profile, artInput.emphasis);
    artInput.subject.clear();
    artInput.editingSubject = false;
    Q_EMIT changed();
}

void Studio::useTitleHint(const QString& title) {
    if (!artInput.isPaste() || detailed(artInput.profile) || artInput.manualGroup ||
        !busy.isEmpty())
        return;
    const std::optional<Topic::World> world = Topic::world(title);
    if (!world || (artInput.profile && artInput.profile->ideas == world->ideas))
        return;
    const QString hint = draftHint_ && draftHint_->first == artInput.token
                             ? draftHint_->second
                             : VisualHint::make(*artInput.guide->data());
    useProfile(Topic::profile(*world, hint), true);
}

void Studio::changeArtworkGroup(const QString& name) {
    if (!planned)
        return;
    const QString group = canonicalGroup(name);
    artInput.group = group;
    artInput.manualGroup = true;
    if (!artInput.mixPool && !detailed(artInput.profile)) {
        if (const std::optional<Topic::World> world = Topic::world(name)) {
            // The collection the user named, with the topic's ideas.
            Bildprofil chosen = Topic::profile(*world, QString());
            chosen.category = group;
            useProfile(chosen, false);
            return;
        }
    }
    Q_EMIT changed();
}
