#pragma once

#include <QString>

/// The addresses and identifiers that differ from one deployment of the program to another.
namespace qorda::deployment {

struct Values {
    QString homeServer;
    QString supportUrl;
    QString communitySite;
    QString communityName;
    QString steamCommunity;
    QString steamAppId;
    QString secondStore;
    QString secondStoreProductId;
    QString cipherKey;
};

/// Reads the built-in values, and over them those of a "deployment.ini" in the current folder. Called at
/// start-up, before there is a second thread.
void load();

const Values& values();

QString communityEntryPage(qint64 entry);
QString communityUserPage(qint64 user);
QString workshopItemPage(qint64 item);

} // namespace qorda::deployment
