/*
 * Keeps the likes, dislikes and comments of every supply post in one store document, apart from
 * the posts themselves. Readers and writers first call ensureSeeded, which fills in activity for
 * the fixture posts once and then marks the document as seeded. Each change runs inside a store
 * update: it copies the post's entry out, edits the copy and puts it back level by level,
 * returning false when there is nothing to write. Comment ids come from one counter shared by all
 * posts, so an id alone is enough to find a comment.
 */
#include "SupplyPostState.h"

#include <QHash>

#include "Clock.h"
#include "CommentBounds.h"
#include "Standin.h"
#include "StandinStore.h"
#include "SupplyKit.h"

namespace supplypoststate {

// Shape: "posts" maps a post id to its "likes", "dislikes" and "comments"; "nextCommentId" and
// "seeded" stand beside it.
const QString kDocument = QStringLiteral("supply-post-state");

namespace {
const QString kPosts = QStringLiteral("posts");
const QString kLikes = QStringLiteral("likes");
const QString kDislikes = QStringLiteral("dislikes");
const QString kComments = QStringLiteral("comments");
const QString kNextId = QStringLiteral("nextCommentId");

// Gives a copy of the post's entry with all three lists present, so a post nobody has touched
// reads as empty lists. Editing the result changes nothing in `doc` until the caller inserts it
// back.
QJsonObject postStateEntry(const QJsonObject &doc, const QString &postId) {
  QJsonObject state = doc.value(kPosts).toObject().value(postId).toObject();
  for (const QString &key : {kLikes, kDislikes, kComments})
    if (!state.value(key).isArray()) state.insert(key, QJsonArray());
  return state;
}

QJsonObject postStateMember(const Member &m) { return {{"CRUID", m.id}, {"CRUName", m.name}}; }

// Compares "CRUID" as a JSON string, the form postStateMember writes; an id stored as a number
// would not match.
bool postStateHolds(const QJsonArray &list, const QString &member) {
  for (const QJsonValue &v : list)
    if (v.toObject().value(QStringLiteral("CRUID")).toString() == member) return true;
  return false;
}

// For a comment on the post itself `to` is a default Member, which leaves both "byDiscuss" fields
// empty. `at` is in seconds.
QJsonObject postStateComment(qint64 id, const Member &writer, const Member &to, const QString &text, double at) {
  return {{"ID", id},
          {"DiscussCRUID", writer.id},
          {"DiscussCRUName", writer.name},
          {"byDiscussCRUID", to.id},
          {"byDiscussCRUName", to.name},
          {"discussContent", text},
          {"createdAt", at}};
}

// Adds or removes the member in one list of the post; false when unchanged.
bool postStateToggle(StandinStore &store, const QString &postId, const QString &key, const Member &member, bool on) {
  if (postId.isEmpty() || member.id.isEmpty()) return false;
  ensureSeeded(store);
  return store.update(kDocument, [&](QJsonObject &doc) {
    QJsonObject posts = doc.value(kPosts).toObject();
    QJsonObject state = postStateEntry(doc, postId);
    QJsonArray list = state.value(key).toArray();
    // Covers both idle cases: on for a member already listed, off for one who isn't. It also keeps
    // a member from being listed twice.
    if (postStateHolds(list, member.id) == on) return false;
    if (on) {
      list.prepend(postStateMember(member));
    } else {
      // Runs from the back because removeAt shifts the later entries down; going forward would
      // skip the one after each removal.
      for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list.at(i).toObject().value(QStringLiteral("CRUID")).toString() == member.id) list.removeAt(i);
    }
    state.insert(key, list);
    posts.insert(postId, state);
    doc.insert(kPosts, posts);
    return true;
  });
}

const char *const kSeedComments[] = {"请问还有货吗？", "价格可以再商量吗？", "已私信，请回复。", "东西不错，支持一下！"};
const char *const kSeedReplies[] = {"有的，欢迎来电。", "可以面谈。", "已回复，请查收。"};
}  // namespace

void ensureSeeded(StandinStore &store) {
  // A cheap way out for the usual call. The flag is tested again inside the update, since another
  // call may have seeded the document in between.
  if (store.document(kDocument).value(QStringLiteral("seeded")).toBool()) return;
  // Only the fixture's own posts get seeded activity, by the fixture's own
  // posters: a member's post made before the first read starts with nothing,
  // and that member never shows up liking or answering seed posts.
  QHash<QString, QString> fixturePoster;
  QList<Member> members;
  for (const QJsonValue &v : supplykit::fixturePosts()) {
    const QJsonObject p = v.toObject();
    const QString postId = p.value(QStringLiteral("ID")).toVariant().toString();
    const QString id = p.value(QStringLiteral("CRUID")).toVariant().toString();
    if (postId.isEmpty() || id.isEmpty()) continue;
    fixturePoster.insert(postId, id);
    // Each poster is taken once, in fixture order, under the name on their first post. A repeated
    // member would otherwise come up more often as a liker or commenter.
    bool known = false;
    for (const Member &m : members) known = known || m.id == id;
    if (!known) members.append({id, p.value(QStringLiteral("yl3")).toString()});
  }
  QJsonArray posts;
  for (const QJsonValue &v : store.document(supplykit::kSupplyDocument).value(kPosts).toArray()) {
    const QJsonObject p = v.toObject();
    const auto poster = fixturePoster.constFind(p.value(QStringLiteral("ID")).toVariant().toString());
    // The id alone isn't enough: a stored post with a fixture id but another poster is left out
    // too.
    if (poster != fixturePoster.constEnd() && *poster == p.value(QStringLiteral("CRUID")).toVariant().toString())
      posts.append(p);
  }
  const double now = Clock::instance().now();
  store.update(kDocument, [&](QJsonObject &doc) {
    if (doc.value(QStringLiteral("seeded")).toBool()) return false;
    QJsonObject states = doc.value(kPosts).toObject();
    // Continues from a stored counter; a missing one reads as 0 and is raised to 1, so the first
    // comment id is 1.
    qint64 nextId = std::max<qint64>(1, qint64(doc.value(kNextId).toDouble()));
    for (const QJsonValue &v : posts) {
      const QJsonObject p = v.toObject();
      const QString postId = p.value(QStringLiteral("ID")).toVariant().toString();
      const QString poster = p.value(QStringLiteral("CRUID")).toVariant().toString();
      const qint64 n = p.value(QStringLiteral("ID")).toVariant().toLongLong();
      // A post that already has an entry keeps it, so seeding never overwrites what members have
      // done.
      if (postId.isEmpty() || states.contains(postId) || members.isEmpty()) continue;
      QList<Member> others;
      for (const Member &m : members)
        if (m.id != poster) others.append(m);
      // With no other member there is nobody to act, and the remainders below would divide by
      // zero.
      if (others.isEmpty()) continue;
      const Member posterMember{poster, p.value(QStringLiteral("yl3")).toString()};
      QJsonArray likes, dislikes, comments;
      // A spread over the posts: 0 to 4 likers, a dislike on every fifth,
      // 0 to 2 comments with the poster's reply to the first.
      const int likers = int(n % 5);
      // The post's number picks the members, so the same fixture gives the same result each time.
      // With id 7 and six others, 7 % 5 = 2 likers are taken: others[1] and others[2]. The bound
      // on others.size() stops the round before a member comes up twice.
      for (int i = 0; i < likers && i < others.size(); ++i)
        likes.append(postStateMember(others[(n + i) % others.size()]));
      if (n % 5 == 3) dislikes.append(postStateMember(others[(n + 2) % others.size()]));
      const int commenters = int(n % 3);
      // Id 7 gets 7 % 3 = 1 comment, written by others[(7 + 0 + 1) % 6], that is others[2], with
      // text 7 % 4 = 3. Where there are two comments, they date from 600 and 540 seconds ago and
      // the poster's reply from 570, so ids, times and list order all agree.
      for (int i = 0; i < commenters; ++i) {
        const Member writer = others[(n + i + 1) % others.size()];
        comments.append(postStateComment(nextId++, writer, {}, QString::fromUtf8(kSeedComments[(n + i) % 4]),
                                         now - 600 + i * 60));
        if (i == 0)
          comments.append(postStateComment(nextId++, posterMember, writer, QString::fromUtf8(kSeedReplies[n % 3]),
                                           now - 570));
      }
      states.insert(postId, QJsonObject{{kLikes, likes}, {kDislikes, dislikes}, {kComments, comments}});
    }
    doc.insert(kPosts, states);
    // JSON numbers are doubles, hence the conversion here and back on reading; whole numbers stay
    // exact up to 2^53.
    doc.insert(kNextId, double(nextId));
    // Set in the same update as the entries, and even when no post qualified, so the seeding isn't
    // tried again.
    doc.insert(QStringLiteral("seeded"), true);
    return true;
  });
}

// Takes a non-const store because a first read may write the seed. The result is a snapshot that
// later changes don't reach; its comments still carry "createdAt", which answerPostDetail removes.
QJsonObject stateOf(StandinStore &store, const QString &postId) {
  ensureSeeded(store);
  return postStateEntry(store.document(kDocument), postId);
}

bool hasLiked(const QJsonObject &state, const QString &member) {
  return postStateHolds(state.value(kLikes).toArray(), member);
}

bool hasDisliked(const QJsonObject &state, const QString &member) {
  return postStateHolds(state.value(kDislikes).toArray(), member);
}

// Touches only the likes. The rule that a like ends a dislike is kept by the caller, which makes
// both calls; the same goes for setDisliked.
bool setLiked(StandinStore &store, const QString &postId, const Member &member, bool liked) {
  return postStateToggle(store, postId, kLikes, member, liked);
}

bool setDisliked(StandinStore &store, const QString &postId, const Member &member, bool disliked) {
  return postStateToggle(store, postId, kDislikes, member, disliked);
}

// Returns the new comment's id, or -1 when nothing was stored. `refusal` may be null and is
// written only when a bound stops the comment, so a caller can tell that from other failures by a
// text that is still empty.
qint64 addComment(Standin &standin, const QString &postId, const Member &writer, const Member &to,
                  const QString &text, QString *refusal) {
  if (postId.isEmpty() || writer.id.isEmpty() || text.isEmpty()) return -1;
  StandinStore &store = standin.store();
  ensureSeeded(store);
  const QString author = supplykit::storedPost(store, postId).value(QStringLiteral("CRUID")).toVariant().toString();
  const commentbounds::Post bounded = commentbounds::postOf(standin, QStringLiteral("supply"), postId, author);
  qint64 id = -1;
  const double now = Clock::instance().now();
  const bool stored = store.update(kDocument, [&](QJsonObject &doc) {
    QJsonObject posts = doc.value(kPosts).toObject();
    QJsonObject state = postStateEntry(doc, postId);
    QJsonArray comments = state.value(kComments).toArray();
    QStringList writers;
    // One entry per comment, repeats included, so the list shows how often each member has written
    // on this post.
    for (const QJsonValue &c : comments) writers.append(c.toObject().value(QStringLiteral("DiscussCRUID")).toVariant().toString());
    const QString bound = commentbounds::refusal(standin, writers, writer.id, bounded);
    if (!bound.isEmpty()) {
      if (refusal) *refusal = bound;
      return false;
    }
    // The id is taken and the counter moved on in one update: with 7 stored, this comment gets 7
    // and 8 is written back. removeComment never lowers the counter, so a deleted comment's id
    // isn't given out again.
    id = std::max<qint64>(1, qint64(doc.value(kNextId).toDouble()));
    comments.append(postStateComment(id, writer, to, text, now));
    state.insert(kComments, comments);
    posts.insert(postId, state);
    doc.insert(kPosts, posts);
    doc.insert(kNextId, double(id + 1));
    // Comes after the refusal test, so a refused comment isn't noted as a write.
    commentbounds::noteWrite(standin, writer.id, bounded);
    return true;
  });
  // `id` is already set inside the update, so the result of update decides whether it may be
  // handed out.
  return stored ? id : -1;
}

// Removes one comment if `member` wrote it. False stands for a missing comment as well as someone
// else's. Replies to it stay, as each carries its own copy of the answered member's id and name.
bool removeComment(StandinStore &store, const QString &postId, const QString &commentId, const QString &member) {
  if (postId.isEmpty() || commentId.isEmpty() || member.isEmpty()) return false;
  ensureSeeded(store);
  return store.update(kDocument, [&](QJsonObject &doc) {
    QJsonObject posts = doc.value(kPosts).toObject();
    QJsonObject state = postStateEntry(doc, postId);
    QJsonArray comments = state.value(kComments).toArray();
    for (qsizetype i = 0; i < comments.size(); ++i) {
      const QJsonObject c = comments.at(i).toObject();
      if (c.value(QStringLiteral("ID")).toVariant().toString() != commentId) continue;
      if (c.value(QStringLiteral("DiscussCRUID")).toString() != member) return false;
      comments.removeAt(i);
      state.insert(kComments, comments);
      posts.insert(postId, state);
      doc.insert(kPosts, posts);
      return true;
    }
    return false;
  });
}

}  // namespace supplypoststate
