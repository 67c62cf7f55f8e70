#pragma once
// The uploads that no record names yet, of the image host and of the
// messaging host alike ("unnamed_uploads" document, by member: {upload id:
// {"at": seconds it came, "bytes": what its files hold on disk, "folder":
// "im-files" for a messaging attachment}}). A record that names a picture (a
// letter's "Image", a supply post's "Img") claims it; a chat message that
// names an attachment ("url", "thumbUrl") keeps it for good at the messaging
// host, which is asked before an attachment's file goes. One nothing names
// within an hour of its coming goes with its files. A refused record leaves
// them the member's, so his next try names them again. They are bounded by count and bytes for each member,
// where his own oldest give way, and by bytes in all, where of those holding
// uploads beyond their floor (a member's newest nine, for ten minutes) the one
// holding the most gives way: a member's floor stays his however many
// accounts upload beside him, and beyond it he gives way only after those
// holding more.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "UnnamedUploadsIndex.h"

class StandinStore;

namespace unnameduploads {

constexpr double kKeepSeconds = 3600;

struct Bounds {
  int perMember = 50;
  qint64 bytesPerMember = 64ll * 1024 * 1024;
  qint64 bytesInAll = 512ll * 1024 * 1024;
};
// The bounds in force, for every host of the process: the defaults above
// unless set (the tests make them smaller).
Bounds bounds();
void setBounds(const Bounds &bounds);

// Refusal of a record that names an upload the host does not hold for the
// member (swept, never his, never made).
inline const char *const kNotHeld = "图片已过期，请重新上传";

// The upload id of an entry as the image host hands them out
// ("uploads/<32 letters or digits>.jpg", "#w#h" or not); "" for any other.
QString idOf(const QString &entry);

// What a file of that many bytes holds on disk: whole 4 KB blocks.
qint64 fileBytes(qint64 bytes);
// What an upload of a JPEG of that many bytes holds on disk: the picture and
// its large version.
qint64 diskBytes(qint64 jpegBytes);

// The messaging host's folder of attachments.
QString attachmentFolder(const StandinStore &store);

// Removes an attachment's file (its path) unless a message names it; false
// when one does, and the file stays. The messaging host sets it for its
// store; without one, an attachment's file is removed.
using RemoveAttachment = std::function<bool(const QString &path)>;
void setAttachmentRemover(StandinStore &store, RemoveAttachment remove);

// Reserves room for the member's new uploads of these sizes (what they will
// hold on disk, counted before a file is written) and answers their ids (32
// hex digits, the files' names), making room by letting go first his own
// oldest (for his bounds), then the oldest beyond his floor of whoever holds
// the most (for the host's; when every upload held is in its member's floor,
// the floors pay, the biggest holder's first); none when they could never
// fit (more than a member may hold at all, or more than his share while he
// holds nothing older to let go).
std::optional<QStringList> reserve(StandinStore &store, const QString &member, const QList<qint64> &bytes,
                                   Place place = Place::Pictures);

// Whether all these ids are still the member's reserved uploads: a writer
// whose reservation was taken back meanwhile removes what it wrote.
bool stillReserved(const StandinStore &store, const QString &member, const QStringList &ids);

// The uploads a record claimed, as they were held: given back when the
// record could not be written.
struct Claimed {
  QStringList entries;
  QJsonObject held;
  // What they hold on disk: the record keeps it, charged to its member.
  qint64 bytes() const;
};

// Claims the uploads the entries name for a record of the member about to be
// stored: each must be his unnamed upload with its file in place, or one a
// record of his names already (`heldAlready`, those of the record being
// changed, are taken as his without a look). None, and nothing claimed, when
// one is not held for him: swept, another member's, never made.
std::optional<Claimed> claim(StandinStore &store, const QString &member, const QStringList &entries,
                             const QStringList &heldAlready = {});

// Gives claimed uploads back as they were, unnamed: the record was not written.
void unclaim(StandinStore &store, const QString &member, const Claimed &claimed);

// The member's unnamed uploads these entries name go now, files and all: an
// upload whose files could not be written.
void release(StandinStore &store, const QString &member, const QStringList &entries);
// The same for the member's reserved attachments of these names.
void releaseAttachments(StandinStore &store, const QString &member, const QStringList &names);
// The member's attachments of these names that a message named leave his
// unnamed uploads, their files kept: what a message names holds no room.
void forgetNamedAttachments(StandinStore &store, const QString &member, const QStringList &names);

// Removes the files of these entries that no letter and no supply post names
// (a draft's replaced pictures once the change is stored, those a deleted
// draft named, the uploads claimed for a record that was then not stored);
// how many went and what they held on disk.
std::pair<int, qint64> dropUnnamed(StandinStore &store, const QStringList &entries);

// Removes the uploads no record named within an hour of their coming, by the
// host's clock; one stamped later than now (the clock set back since) counts
// from now. At every upload, at start and every few minutes; it looks only at
// what goes, and lets uploads go at most once a minute (each time pictures go
// it reads the records that may name them).
void sweep(StandinStore &store);

}  // namespace unnameduploads
