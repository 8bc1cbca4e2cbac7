#include "vuvodez/areas.h"
#include "vuvodez/core/exports.h"
#include "vuvodez/services/album/album_api.h"
#include "vuvodez/services/album/media_api.h"
#include "vuvodez/services/community_page.h"
#include "vuvodez/services/game_report.h"
#include "vuvodez/services/oss.h"
#include "vuvodez/services/qabot/qabot.h"
#include "vuvodez/services/second_password.h"
#include "vuvodez/services/server_api/live_api.h"
#include "vuvodez/services/server_api/report_mailbox.h"
#include "vuvodez/services/server_api/reservations.h"

namespace vuvodez {

void list_services_modules(Catalog& catalog) {
  catalog.add<CommunityPage>("vuvodez_community");
  catalog.add<Oss>("vuvodez_oss");
  catalog.add<AlbumApi>("album.vuvodez_album_api");
  catalog.alias("vuvodez_album_api", "album.vuvodez_album_api");
  catalog.add<MediaApi>("album.vuvodez_media_api");
  catalog.alias("vuvodez_media_api", "album.vuvodez_media_api");
  catalog.add<GameReport>("vuvodez_game_report");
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

  // TODO(services): the launcher and its announcements; only the start-up step exists.
  const auto start_only = [](Sdk&, Exports& exports) { exports.function("init", [] {}); };
  catalog.add("vuvodez_launcher", start_only);
}

}  // namespace vuvodez
