/*
 * Turns exceptions and results into the texts the user sees, and holds the busy text that serves
 * as a lock. An error goes through report() into problem, a success through notice() into message;
 * each clears the other, so the two are not shown together. Coroutines pass their work through
 * succeeded(), which sends failures to report() and leaves the caller a plain yes or no.
 */
#include "controller/studio.h"
#include "model/errors.h"
#include "platform/wording.h"

namespace {

const QString troublePrefix = QStringLiteral("Hoppla. Da isch öppis schiefgange.\n");

// The description names only the kind of fault, never an address, a header or a body.
QString transportText(const TransportError& failure) {
    switch (failure.kind) {
    case TransportError::Kind::timedOut:
        return QStringLiteral(
            "Zeitüberschreitung. Eine gesendete KI-Anfrage kann trotzdem Kosten verursachen.");
    case TransportError::Kind::offline:
        return QStringLiteral("Keine Internetverbindung.");
    default:
        return QStringLiteral("Verbindung fehlgeschlagen. ") + failure.errorDescription();
    }
}

} // namespace

// Rethrowing is the way to get at the type inside an exception_ptr, so error must not be null. The
// app's own errors are caught first for their own wording.
QString Studio::describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const HalveaError& failure) {
        return failure.errorDescription();
    } catch (const std::exception& other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler.");
    }
}

void Studio::callBadge() const {
    if (badge)
        badge();
}

// An empty text means free; other methods test busy.isEmpty() before they start.
void Studio::setBusy(const QString& text) {
    busy = text;
    callBadge();
    Q_EMIT changed();
}

BusyGuard::BusyGuard(Studio& studio, const QString& text) : studio_(&studio) {
    studio.setBusy(text);
}

// Frees the lock however the scope is left, by exception too.
BusyGuard::~BusyGuard() {
    if (studio_)
        studio_->setBusy(QString());
}

void Studio::report(const std::exception_ptr& error) {
    serviceIssue = std::nullopt;
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const ServiceIssue& issue) {
        serviceIssue = issue;
        // A refused key must be read again before the next request.
        if (issue.reason == ServiceIssue::Reason::invalid)
            keySession->clear();
        text = issue.errorDescription();
    } catch (const TransportError& failure) {
        text = transportText(failure);
    } catch (...) {
        text = describe(std::current_exception());
    }
    // Stops the timer of an earlier notice, so that it cannot run out on the error.
    transient_.stop();
    message.clear();
    problem = Wording::forLinux(text);
    callBadge();
    Q_EMIT changed();
}

// False means either that the operation threw, which has then been reported, or that the
// controller was destroyed during the wait. A caller that returns on false therefore never touches
// a dead object.
QCoro::Task<bool> Studio::succeeded(QCoro::Task<void> operation) {
    QPointer<Studio> self(this);
    try {
        co_await std::move(operation);
    } catch (...) {
        if (self)
            report(std::current_exception());
        co_return false;
    }
    co_return !self.isNull();
}

void Studio::notice(const QString& text, const std::optional<QString>& undo) {
    serviceIssue = std::nullopt;
    undoID = undo;
    problem.clear();
    message = Wording::forLinux(text);
    callBadge();
    transient_.stop();
    // Restarted for each notice, so a new text gets its full time. One that offers undo has its
    // own duration.
    transient_.start(undo ? undoNoticeDuration : noticeDuration);
    Q_EMIT changed();
}

void Studio::clearIssue() {
    serviceIssue = std::nullopt;
    problem.clear();
    message.clear();
    undoID = std::nullopt;
    callBadge();
    Q_EMIT changed();
}

// The prefix is added only on reading, so problem itself stays empty while there is no error.
QString Studio::errorText() const {
    return problem.isEmpty() ? QString() : troublePrefix + problem;
}
