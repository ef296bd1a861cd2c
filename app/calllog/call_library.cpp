#include "app/calllog/call_library.h"

#include "app/calllog/call_audio_length.h"
#include "app/calllog/call_file_name.h"
#include "app/calllog/call_publisher.h"
#include "app/calllog/reused_text.h"
#include "app/log_categories.h"

#include <algorithm>
#include <limits>

namespace {

// How many names ahead the load asks for the storage it writes the names in.
constexpr std::size_t NameLookAhead = 8;

// Names of 9 characters or fewer, spaces at the ends not counted, are no call names.
bool isTooShort(QStringView name)
{
    return trimmedSpaces(name).size() <= 9;
}

// Lists a name in the entry, with the selection kept with its call; true when it is a final
// name.
bool listAs(CallEntry &entry, QStringView name, const KeptSelectionMap &kept)
{
    const CallFileParts parts = parseCallFileParts(name);
    entry.LengthMs = parts.LengthMs.value_or(0);
    entry.SelectionStart = 0;
    entry.SelectionEnd = -1;
    entry.SelectionKept = false;
    assignText(entry.CallFileName, name);
    // Of two contents under one stamp and length, which is this file's is asked when it is
    // opened (CallLibrary::confirmKeptSelection): the listing alone does not open the calls.
    if (!kept.isEmpty() && parts.Stamp && parts.LengthMs)
        if (const std::optional<qint64> stamp = KeptCallKey::stampNumber(*parts.Stamp)) {
            const auto found = kept.constFind(KeptCallKey{*stamp, *parts.LengthMs});
            if (found != kept.cend()) {
                entry.SelectionStart = found->start;
                entry.SelectionEnd = found->end;
                entry.SelectionKept = true;
            }
        }
    // A description and a stamp: the first "µ" follows the first "»". Otherwise it takes a look.
    return (parts.Description && parts.Stamp) || hasFinalName(name);
}

// A recording cut off before it was named (the program ended, the machine went down) has no
// length in its name; the repair made its header whole, and the list gives what it holds
// rather than 0.0, which would make it look empty and sort it as the shortest.
void listByTheirAudio(CallList &calls, const std::vector<std::size_t> &unnamed,
                      const QString &folder)
{
    for (const std::size_t at : unnamed) {
        CallEntry &entry = calls[at];
        entry.LengthMs = qint32(
            std::min<quint32>(recordedAudioMs(folder + u'/' + entry.CallFileName).value_or(0),
                              quint32(std::numeric_limits<qint32>::max())));
    }
}

} // namespace

CallLibrary::CallLibrary(CallLibraryPlace place, QObject *parent)
    : QObject(parent), m_place(std::move(place)), m_kept(m_place.callsFolder)
{
}

void CallLibrary::reload()
{
    emit aboutToChange();
    m_current = -1;
    readKeptSelections();
    const int notShown = load();
    sortInPlace(m_sortKey);
    emit changed();
    if (notShown > 0)
        emit leftOut(notShown);
}

int CallLibrary::load()
{
    // The entries of the last load are written over, in their names' storage: a full folder is
    // loaded after every change, and making and freeing a text a call would cost more than the
    // listing itself.
    std::size_t count = 0;
    m_unfinished.clear();
    std::vector<std::size_t> unnamedLength;
    const int notShown = listCallFiles(
        m_place.callsFolder,
        [&](QStringView name) {
            if (isTooShort(name))
                return;
            if (count == m_calls.size())
                m_calls.emplace_back();
            // The names' storage lies in the order of the last load, which the sort has mixed:
            // what a name a few places on is written over is asked of memory ahead of its turn.
            if (count + NameLookAhead < m_calls.size())
                __builtin_prefetch(m_calls[count + NameLookAhead].CallFileName.constData(), 1);
            if (!listAs(m_calls[count], name, m_keptMap)) {
                m_unfinished.append(m_calls[count].CallFileName);
                unnamedLength.push_back(count);
            }
            ++count;
        },
        m_place.listLimit);
    m_calls.resize(count);
    listByTheirAudio(m_calls, unnamedLength, m_place.callsFolder);
    addWaitingCalls();
    // A list that shrank much gives back what it no longer needs.
    if (m_calls.capacity() > 2 * count + 1024)
        m_calls.shrink_to_fit();
    return notShown;
}

void CallLibrary::addWaitingCalls()
{
    // A call waiting in the spool is listed beside the folder's, until the folder holds it.
    m_waiting.clear();
    if (!m_place.publisher)
        return;
    for (const WaitingCall &waiting : m_place.publisher->waitingCalls()) {
        if (findCall(m_calls, waiting.name))
            continue;
        if (!listAs(m_calls.emplace_back(), waiting.name, m_keptMap))
            m_unfinished.append(waiting.name);
        m_waiting.insert(waiting.name);
    }
}

bool CallLibrary::holdsWaitingCalls(const CallList &calls) const
{
    if (!m_place.publisher)
        return true;
    const QList<WaitingCall> waiting = m_place.publisher->waitingCalls();
    return std::all_of(waiting.begin(), waiting.end(),
                       [&](const WaitingCall &w) { return findCall(calls, w.name).has_value(); });
}

void CallLibrary::adopt(ListedCalls listed)
{
    // Rare: calls recorded for a share that still wait in this studio's spool.
    if (!holdsWaitingCalls(listed.calls)) {
        reload();
        return;
    }
    emit aboutToChange();
    m_current = -1;
    m_calls = std::move(listed.calls);
    m_unfinished = std::move(listed.unfinished);
    m_keptMap = std::move(listed.kept);
    m_waiting.clear();
    if (listed.sortKey) {
        m_sortKey = *listed.sortKey;
        emit sorted(m_sortKey);
    }
    emit changed();
    if (listed.leftOut > 0)
        emit leftOut(listed.leftOut);
}

ListedCalls readCallList(const QString &folder, int limit, qint16 sortKey)
{
    ListedCalls listed;
    if (files::SystemResult<KeptSelectionMap> kept = KeptSelections(folder).load())
        listed.kept = std::move(*kept);
    else
        qCWarning(lcCallLog) << "the selections kept with the calls cannot be read:"
                             << kept.error();
    std::vector<std::size_t> unnamedLength;
    listed.leftOut = listCallFiles(
        folder,
        [&](QStringView name) {
            if (isTooShort(name))
                return;
            if (!listAs(listed.calls.emplace_back(), name, listed.kept)) {
                listed.unfinished.append(listed.calls.back().CallFileName);
                unnamedLength.push_back(listed.calls.size() - 1);
            }
        },
        limit);
    listByTheirAudio(listed.calls, unnamedLength, folder);
    if (!listed.calls.empty()) {
        const qint16 used = sortKey == 1 || sortKey == 2 ? sortKey : 0;
        CallListSorter().sort(listed.calls, used);
        listed.sortKey = used;
    }
    return listed;
}

void CallLibrary::readKeptSelections()
{
    files::SystemResult<KeptSelectionMap> kept = m_kept.load();
    if (!kept) {
        qCWarning(lcCallLog) << "the selections kept with the calls cannot be read:"
                             << kept.error();
        m_keptMap.clear();
        return;
    }
    m_keptMap = std::move(*kept);
}

bool CallLibrary::anyKept() const
{
    return std::any_of(m_calls.begin(), m_calls.end(),
                       [](const CallEntry &e) { return e.SelectionKept; });
}

QString CallLibrary::filePath(const QString &name) const
{
    if (m_place.publisher && waitsInSpool(name))
        return m_place.publisher->spool().filePath(name);
    return m_place.callsFolder + u'/' + name;
}

files::SystemDone CallLibrary::keepSelection(const QString &name, qint32 start, qint32 end)
{
    const std::optional<KeptCallKey> key = KeptCallKey::of(name);
    if (!key)
        return files::SystemError(EINVAL);
    const files::SystemResult<quint64> hash = callContentHash(filePath(name));
    if (!hash)
        return hash.error();
    const KeptSelection selection{start, end, *hash};
    if (const files::SystemDone kept = m_kept.keep(name, selection); !kept)
        return kept;
    for (auto at = m_keptMap.find(*key); at != m_keptMap.end() && at.key() == *key;)
        at = at->contentHash == *hash ? m_keptMap.erase(at) : std::next(at);
    m_keptMap.insert(*key, selection);
    if (const std::optional<std::size_t> row = find(name)) {
        CallEntry &entry = m_calls[*row];
        entry.SelectionStart = start;
        entry.SelectionEnd = end;
        entry.SelectionKept = true;
        emit selectionChanged(int(*row));
    }
    return {};
}

files::SystemDone CallLibrary::forgetSelection(const QString &name)
{
    if (const files::SystemDone removed = m_kept.remove(name); !removed)
        return removed;
    if (const std::optional<KeptCallKey> key = KeptCallKey::of(name))
        m_keptMap.remove(*key);
    if (const std::optional<std::size_t> row = find(name); row && m_calls[*row].SelectionKept) {
        m_calls[*row].SelectionKept = false;
        emit selectionChanged(int(*row));
    }
    return {};
}

void CallLibrary::confirmKeptSelection(CallEntry &entry)
{
    if (!entry.SelectionKept)
        return;
    const std::optional<KeptCallKey> key = KeptCallKey::of(entry.CallFileName);
    const files::SystemResult<quint64> hash = callContentHash(filePath(entry.CallFileName));
    if (key && hash)
        for (auto at = m_keptMap.constFind(*key); at != m_keptMap.cend() && at.key() == *key; ++at)
            if (at->contentHash == *hash) {
                entry.SelectionStart = at->start;
                entry.SelectionEnd = at->end;
                return;
            }
    if (key && !hash)
        qCWarning(lcCallLog) << "the call" << entry.CallFileName
                             << "cannot be read for its kept selection:" << hash.error();
    entry.SelectionStart = 0;
    entry.SelectionEnd = -1;
    entry.SelectionKept = false;
    if (const std::optional<std::size_t> row = find(entry.CallFileName))
        emit selectionChanged(int(*row));
}

void CallLibrary::sort(qint16 key)
{
    if (m_calls.empty())
        return;
    emit aboutToChange();
    m_current = -1;
    sortInPlace(key);
    emit changed();
}

void CallLibrary::sortInPlace(qint16 key)
{
    if (m_calls.empty())
        return;
    const qint16 used = key == 1 || key == 2 ? key : 0;
    m_sorter.sort(m_calls, used);
    m_sortKey = used;
    emit sorted(used);
}

bool CallLibrary::showCall(const QString &name)
{
    reload();
    const std::optional<std::size_t> at = find(name);
    if (at)
        setCurrentRow(int(*at));
    return at.has_value();
}

std::optional<std::size_t> findCall(const CallList &calls, const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    const auto at = std::find_if(calls.begin(), calls.end(),
                                 [&](const CallEntry &e) { return e.CallFileName == name; });
    if (at == calls.end())
        return std::nullopt;
    return std::size_t(at - calls.begin());
}

CallEntry *CallLibrary::current()
{
    return m_current >= 0 && std::size_t(m_current) < m_calls.size()
               ? &m_calls[std::size_t(m_current)]
               : nullptr;
}

void CallLibrary::setCurrentRow(int row)
{
    const int rows = int(m_calls.size());
    const int now = row < 0 || rows == 0 ? -1 : std::min(row, rows - 1);
    if (now == m_current)
        return;
    m_current = now;
    emit currentChanged(now);
}
