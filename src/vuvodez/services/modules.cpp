#include "vuvodez/areas.h"
#include "vuvodez/badge/badge_anns.h"
#include "vuvodez/badge/badge_facade.h"
#include "vuvodez/badge/badge_manager.h"
#include "vuvodez/badge/badge_tree.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/services/album/album_api.h"
#include "vuvodez/services/album/media_api.h"
#include "vuvodez/services/community_page.h"
#include "vuvodez/services/game_report.h"
#include "vuvodez/services/launcher/launcher.h"
#include "vuvodez/services/launcher/launcher_ext.h"
#include "vuvodez/services/mail/mail.h"
#include "vuvodez/services/oss.h"
#include "vuvodez/services/qabot/qabot.h"
#include "vuvodez/services/second_password.h"
#include "vuvodez/services/server_api/badge_api.h"
#include "vuvodez/services/server_api/live_api.h"
#include "vuvodez/services/server_api/report_mailbox.h"
#include "vuvodez/services/server_api/reservations.h"
#include "vuvodez/services/survey/survey.h"

namespace vuvodez {

void list_services_modules(Catalog& catalog) {
  catalog.add<CommunityPage>("vuvodez_community");
  catalog.add<Oss>("vuvodez_oss");
  catalog.add<AlbumApi>("album.vuvodez_album_api");
  catalog.alias("vuvodez_album_api", "album.vuvodez_album_api");
  catalog.add<MediaApi>("album.vuvodez_media_api");
  catalog.alias("vuvodez_media_api", "album.vuvodez_media_api");
  catalog.add<GameReport>("vuvodez_game_report");
  catalog.add<Mail>("mail.vuvodez_mail");
  catalog.alias("vuvodez_mail", "mail.vuvodez_mail");
  catalog.add<Survey>("survey.vuvodez_survey");
  catalog.alias("vuvodez_survey", "survey.vuvodez_survey");
  catalog.add<QaBot>("qabot.vuvodez_qabot");
  catalog.alias("vuvodez_qabot", "qabot.vuvodez_qabot");
  catalog.add<LiveApi>("server_api.vuvodez_live_api");
  catalog.alias("vuvodez_live_api", "server_api.vuvodez_live_api");
  catalog.add<SecondPassword>("vuvodez_second_password");
  catalog.add<ReportMailbox>("server_api.vuvodez_report_mailbox");
  catalog.alias("vuvodez_report_mailbox", "server_api.vuvodez_report_mailbox");
  catalog.add<ServerReservations>("server_api.game_adapter_ex");
  catalog.alias("game_adapter_ex", "server_api.game_adapter_ex");
  catalog.add<Stakes>("server_api.vuvodez_stake");
  catalog.alias("vuvodez_stake", "server_api.vuvodez_stake");
  catalog.add<RealtimeCounters>("server_api.vuvodez_whorlex");
  catalog.alias("vuvodez_whorlex", "server_api.vuvodez_whorlex");
  catalog.add<CampaignCenter>("server_api.campaign_center");
  catalog.alias("campaign_center", "server_api.campaign_center");
  catalog.add<Launcher>("vuvodez_launcher");
  catalog.add<LauncherExt>("vuvodez_launcher_ext");
  catalog.alias("launcher.vuvodez_launcher_ext", "vuvodez_launcher_ext");

  // Two modules share the short name vuvodez_badge, so both go by their full names.
  catalog.add<BadgeApi>("server_api.vuvodez_badge");
  catalog.add<BadgeFacade>("badge.vuvodez_badge");
  catalog.add<BadgeManager>("badge.vuvodez_badge_manager");
  catalog.alias("vuvodez_badge_manager", "badge.vuvodez_badge_manager");
  catalog.add<BadgeAnns>("badge.vuvodez_badge_anns");
  catalog.alias("vuvodez_badge_anns", "badge.vuvodez_badge_anns");
  catalog.add<BadgeTreeOp>("badge.vuvodez_badge_tree_op");
  catalog.alias("vuvodez_badge_tree_op", "badge.vuvodez_badge_tree_op");
  catalog.add<BadgeTreeCache>("badge.vuvodez_badge_tree_cache");
  catalog.alias("vuvodez_badge_tree_cache", "badge.vuvodez_badge_tree_cache");
}

}  // namespace vuvodez
