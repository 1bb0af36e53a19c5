<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>AppAppearance</name>
    <message>
        <source>Follow the system</source>
        <translation>Comme le système</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Clair</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Sombre</translation>
    </message>
</context>
<context>
    <name>AppLanguage</name>
    <message>
        <source>The language you chose applies when Brumlet is opened again.</source>
        <translation>La langue choisie s’appliquera à la prochaine ouverture de Brumlet.</translation>
    </message>
    <message>
        <source>Brumlet could not be restarted.</source>
        <translation>Brumlet n’a pas pu être redémarré.</translation>
    </message>
</context>
<context>
    <name>BmClient</name>
    <message>
        <source>bm exited with status %1.</source>
        <translation>bm s’est terminé avec le code %1.</translation>
    </message>
    <message>
        <source>Unexpected output from bm: %1</source>
        <translation>Sortie inattendue de bm&#xa0;: %1</translation>
    </message>
    <message>
        <source>The bm command-line tool was not found.</source>
        <translation>L’outil en ligne de commande bm est introuvable.</translation>
    </message>
    <message>
        <source>The app was moved or deleted while running. Open Brumlet again.</source>
        <translation>L’application a été déplacée ou supprimée pendant son exécution. Rouvrez Brumlet.</translation>
    </message>
    <message>
        <source>bm did not respond in time.</source>
        <translation>bm n’a pas répondu à temps.</translation>
    </message>
    <message>
        <source>Brumlet could not run bm: the system is short of threads or memory.</source>
        <translation>Brumlet n’a pas pu lancer bm&#xa0;: le système manque de threads ou de mémoire.</translation>
    </message>
    <message>
        <source>Brumlet could not follow the bm it started (%1), so it ended it.</source>
        <translation>Brumlet n’a pas pu suivre le bm qu’il avait lancé (%1) et l’a donc arrêté.</translation>
    </message>
    <message>
        <source>Run it in a terminal</source>
        <translation>À exécuter dans un terminal</translation>
    </message>
</context>
<context>
    <name>BrumletBar::AppDelegate</name>
    <message>
        <source>Brumlet: the bm tool is missing from this app</source>
        <translation>Brumlet&#xa0;: l’outil bm manque à cette application</translation>
    </message>
    <message>
        <source>Brumlet: no tray on this desktop, so Brumlet shows as a floating bubble</source>
        <translation>Brumlet&#xa0;: ce bureau n’a pas de zone de notification, Brumlet s’affiche donc en bulle flottante</translation>
    </message>
    <message>
        <source>Brumlet: global shortcuts are not available on this desktop</source>
        <translation>Brumlet&#xa0;: les raccourcis globaux ne sont pas disponibles sur ce bureau</translation>
    </message>
    <message>
        <source>%1 is used by another app — change it in Brumlet Settings</source>
        <translation>%1 est utilisé par une autre application — changez-le dans les paramètres de Brumlet</translation>
    </message>
    <message>
        <source>the recorder is behind: the newest command is not stored yet (try again in a moment)</source>
        <translation>l’enregistreur a du retard&#xa0;: la dernière commande n’est pas encore stockée (réessayez dans un instant)</translation>
    </message>
    <message>
        <source>Forget this command?</source>
        <translation>Oublier cette commande&#x202f;?</translation>
    </message>
    <message>
        <source>Its command line and output are deleted from Brumlet for good.</source>
        <translation>Sa ligne de commande et sa sortie sont supprimées définitivement de Brumlet.</translation>
    </message>
    <message>
        <source>Forget</source>
        <translation>Oublier</translation>
    </message>
    <message>
        <source>Forgot the command</source>
        <translation>Commande oubliée</translation>
    </message>
</context>
<context>
    <name>BrumletBar::CommandRow</name>
    <message>
        <source>running for </source>
        <translation>en cours depuis </translation>
    </message>
</context>
<context>
    <name>BrumletBar::EdgePeekFace</name>
    <message>
        <source>No commands yet</source>
        <translation>Aucune commande pour l’instant</translation>
    </message>
    <message>
        <source>Copy latest</source>
        <translation>Copier la dernière</translation>
    </message>
    <message>
        <source>Click for all terminals</source>
        <translation>Tous d’un clic</translation>
    </message>
    <message>
        <source>running · %1</source>
        <translation>en cours · %1</translation>
    </message>
</context>
<context>
    <name>BrumletBar::EdgeTabFace</name>
    <message>
        <source>Brumlet</source>
        <translation>Brumlet</translation>
    </message>
</context>
<context>
    <name>BrumletBar::EdgeToastFace</name>
    <message>
        <source>Copied</source>
        <translation>Copié</translation>
    </message>
</context>
<context>
    <name>BrumletBar::IslandBody</name>
    <message>
        <source>Search every terminal</source>
        <translation>Rechercher dans tous les terminaux</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Plus</translation>
    </message>
    <message>
        <source>Copy terminal</source>
        <translation>Copier le terminal</translation>
    </message>
    <message>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message numerus="yes">
        <source>Copy %n</source>
        <translation>
            <numerusform>Copier %n</numerusform>
            <numerusform>Copier %n</numerusform>
        </translation>
    </message>
    <message>
        <source>Forget Latest Command…</source>
        <translation>Oublier la dernière commande…</translation>
    </message>
    <message>
        <source>Set Up Terminal…</source>
        <translation>Configurer le terminal…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Rechercher des mises à jour…</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Paramètres…</translation>
    </message>
    <message>
        <source>Quit Brumlet</source>
        <translation>Quitter Brumlet</translation>
    </message>
</context>
<context>
    <name>BrumletBar::IslandView</name>
    <message>
        <source>not up to date</source>
        <translation>pas à jour</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>échec</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>ok</translation>
    </message>
</context>
<context>
    <name>BrumletBar::ModeChip</name>
    <message>
        <source>Output mode (%1 cycles): smart, full, errors only</source>
        <translation>Mode de sortie (%1 pour changer)&#xa0;: smart, complète, erreurs seules</translation>
    </message>
</context>
<context>
    <name>BrumletBar::Notifier</name>
    <message>
        <source>Finished</source>
        <translation>Terminée</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Copy Full</source>
        <translation>Tout copier</translation>
    </message>
</context>
<context>
    <name>BrumletBar::PickerController</name>
    <message>
        <source>Brumlet picker</source>
        <translation>Sélecteur Brumlet</translation>
    </message>
</context>
<context>
    <name>BrumletBar::PickerModel</name>
    <message>
        <source>Loading…</source>
        <translation>Chargement…</translation>
    </message>
</context>
<context>
    <name>BrumletBar::PickerView</name>
    <message>
        <source>Copy terminal</source>
        <translation>Copier le terminal</translation>
    </message>
    <message>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Mark</source>
        <translation>Marquer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Search commands</source>
        <translation>Rechercher des commandes</translation>
    </message>
    <message>
        <source>Search every terminal</source>
        <translation>Rechercher dans tous les terminaux</translation>
    </message>
    <message numerus="yes">
        <source>Copy %n</source>
        <translation>
            <numerusform>Copier %n</numerusform>
            <numerusform>Copier %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BrumletBar::StatusItemController</name>
    <message>
        <source>Copy Latest Output</source>
        <translation>Copier la dernière sortie</translation>
    </message>
    <message>
        <source>Pick a Command…</source>
        <translation>Choisir une commande…</translation>
    </message>
    <message>
        <source>Running — copy output so far</source>
        <translation>En cours — copier la sortie jusqu’ici</translation>
    </message>
    <message>
        <source>running · %1</source>
        <translation>en cours · %1</translation>
    </message>
    <message>
        <source>Recent</source>
        <translation>Récentes</translation>
    </message>
    <message>
        <source>Forget Latest Command…</source>
        <translation>Oublier la dernière commande…</translation>
    </message>
    <message>
        <source>Set Up Terminal…</source>
        <translation>Configurer le terminal…</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Paramètres…</translation>
    </message>
    <message>
        <source>Quit Brumlet</source>
        <translation>Quitter Brumlet</translation>
    </message>
</context>
<context>
    <name>BrumletBar::TerminalCardView</name>
    <message>
        <source>closed</source>
        <translation>fermé</translation>
    </message>
    <message numerus="yes">
        <source>%n more…</source>
        <translation>
            <numerusform>%n de plus…</numerusform>
            <numerusform>%n de plus…</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::AboutPage</name>
    <message>
        <source>Brumlet</source>
        <translation>Brumlet</translation>
    </message>
    <message>
        <source>Copy the last command&apos;s output, cleaned up for an LLM, without leaving the keyboard.</source>
        <translation>Copiez la sortie de la dernière commande, nettoyée pour un LLM, sans quitter le clavier.</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Rechercher des mises à jour…</translation>
    </message>
    <message>
        <source>Links</source>
        <translation>Liens</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>Site web</translation>
    </message>
    <message>
        <source>Documentation</source>
        <translation>Documentation</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Confidentialité</translation>
    </message>
    <message>
        <source>License Agreement</source>
        <translation>Contrat de licence</translation>
    </message>
    <message>
        <source>What&apos;s new</source>
        <translation>Nouveautés</translation>
    </message>
    <message>
        <source>Report a problem</source>
        <translation>Signaler un problème</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Exporter…</translation>
    </message>
    <message>
        <source>Exporting diagnostics</source>
        <translation>Exportation des diagnostics</translation>
    </message>
    <message>
        <source>Export diagnostics</source>
        <translation>Exporter les diagnostics</translation>
    </message>
    <message>
        <source>A zip to attach to a bug report: versions, settings, setup checks, how many terminals, Brumlet&apos;s own log and recent crash reports. Your home folder, user name and computer name are taken out, and nothing about your commands or their output is in it.</source>
        <translation>Une archive zip à joindre à un rapport de bogue&#xa0;: versions, réglages, vérifications de l’installation, nombre de terminaux, journal de Brumlet et rapports de plantage récents. Votre dossier personnel, votre nom d’utilisateur et le nom de l’ordinateur en sont retirés, et rien sur vos commandes ni sur leur sortie n’y figure.</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>Diagnostics</translation>
    </message>
    <message>
        <source>Acknowledgements…</source>
        <translation>Remerciements…</translation>
    </message>
    <message>
        <source>Open-source software in Brumlet</source>
        <translation>Logiciels libres dans Brumlet</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Afficher le dossier</translation>
    </message>
    <message>
        <source>Command-line tool</source>
        <translation>Outil en ligne de commande</translation>
    </message>
    <message>
        <source>Saved %1. Attach it to your report.</source>
        <translation>%1 enregistré. Joignez-le à votre rapport.</translation>
    </message>
    <message>
        <source>Could not export: %1</source>
        <translation>Exportation impossible&#xa0;: %1</translation>
    </message>
    <message>
        <source>No file manager could show %1.</source>
        <translation>Aucun gestionnaire de fichiers n’a pu afficher %1.</translation>
    </message>
    <message>
        <source>Saved %1 in %2; no file manager could show it. Attach it to your report.</source>
        <translation>%1 enregistré dans %2&#x202f;; aucun gestionnaire de fichiers n’a pu l’afficher. Joignez-le à votre rapport.</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::AgentsPage</name>
    <message>
        <source>Copy Config</source>
        <translation>Copier la configuration</translation>
    </message>
    <message>
        <source>Let coding agents read your terminals</source>
        <translation>Ouvrir vos terminaux aux agents</translation>
    </message>
    <message>
        <source>Through Brumlet&apos;s MCP server: read-only, recognized secrets always redacted.</source>
        <translation>Par le serveur MCP de Brumlet&#xa0;: en lecture seule, les secrets reconnus toujours masqués.</translation>
    </message>
    <message>
        <source>What an agent can do</source>
        <translation>Ce qu’un agent peut faire</translation>
    </message>
    <message>
        <source>Nothing an agent does can change, delete or run anything in your terminals.</source>
        <translation>Un agent ne peut rien modifier, supprimer ni exécuter dans vos terminaux.</translation>
    </message>
    <message>
        <source>See your terminals and their recent commands</source>
        <translation>Voir vos terminaux et leurs commandes récentes</translation>
    </message>
    <message>
        <source>Read a command&apos;s output, condensed like a copy</source>
        <translation>Lire la sortie d’une commande, condensée comme une copie</translation>
    </message>
    <message>
        <source>Follow a dev server or build that is still running</source>
        <translation>Suivre un serveur de développement ou une compilation en cours</translation>
    </message>
    <message>
        <source>Wait for a running command to finish</source>
        <translation>Attendre la fin d’une commande en cours</translation>
    </message>
    <message>
        <source>Search commands and their output</source>
        <translation>Rechercher dans les commandes et leur sortie</translation>
    </message>
    <message>
        <source>Brumlet is running from a temporary copy whose path changes at every launch: quit it, install it, open it again, then copy the config.</source>
        <translation>Brumlet s’exécute depuis une copie temporaire dont le chemin change à chaque lancement&#xa0;: quittez-le, installez-le, rouvrez-le, puis copiez la configuration.</translation>
    </message>
    <message>
        <source>Couldn&apos;t get the config: %1</source>
        <translation>Impossible d’obtenir la configuration&#xa0;: %1</translation>
    </message>
    <message>
        <source>Copied. Run it in a terminal.</source>
        <translation>Copié. Exécutez-la dans un terminal.</translation>
    </message>
    <message>
        <source>Copied. Add it to %1 (merge with servers already there).</source>
        <translation>Copié. Ajoutez-la à %1 (en la fusionnant avec les serveurs déjà présents).</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::ExtraTerminalsView</name>
    <message>
        <source>Add a running app…</source>
        <translation>Ajouter une application…</translation>
    </message>
    <message>
        <source>Also record these apps</source>
        <translation>Enregistrer aussi ces applications</translation>
    </message>
    <message>
        <source>A terminal Brumlet doesn&apos;t know: pick it here and open a new tab in it. Shells it starts are then recorded like any other terminal.</source>
        <translation>Un terminal que Brumlet ne connaît pas&#xa0;: choisissez-le ici et ouvrez-y un nouvel onglet. Les shells qu’il lance sont alors enregistrés comme dans tout autre terminal.</translation>
    </message>
    <message>
        <source>Brumlet can&apos;t see other apps&apos; windows on this desktop</source>
        <translation>Brumlet ne voit pas les fenêtres des autres applications sur ce bureau</translation>
    </message>
    <message>
        <source>No other running app with windows</source>
        <translation>Aucune autre application en cours avec des fenêtres</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::GeneralPage</name>
    <message>
        <source>System</source>
        <translation>Système</translation>
    </message>
    <message>
        <source>Open at login</source>
        <translation>Ouvrir à la connexion</translation>
    </message>
    <message>
        <source>App language</source>
        <translation>Langue de l’application</translation>
    </message>
    <message>
        <source>System default</source>
        <translation>Langue du système</translation>
    </message>
    <message>
        <source>Changing the language restarts Brumlet.</source>
        <translation>Changer de langue redémarre Brumlet.</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Notify when a long command finishes</source>
        <translation>Avertir quand une longue commande se termine</translation>
    </message>
    <message>
        <source>Only while another app is in front; the notification&apos;s Copy button copies without opening anything.</source>
        <translation>Seulement quand une autre application est au premier plan&#x202f;; le bouton Copier de la notification copie sans rien ouvrir.</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>Secondes</translation>
    </message>
    <message>
        <source>Only for commands longer than %1 s</source>
        <translation>Seulement pour les commandes de plus de %1&#xa0;s</translation>
    </message>
    <message>
        <source>Couldn&apos;t change login item: %1</source>
        <translation>Impossible de modifier le lancement à la connexion&#xa0;: %1</translation>
    </message>
    <message>
        <source>Start Brumlet when you log in, so the shortcuts always work.</source>
        <translation>Démarrer Brumlet à la connexion, pour que les raccourcis fonctionnent toujours.</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::GuidePage</name>
    <message>
        <source>How it works</source>
        <translation>Fonctionnement</translation>
    </message>
    <message>
        <source>`bm` itself, and a `clear` or `cd` that worked, don&apos;t count as the latest command. A full-screen program (`vim`, `less`, `htop`) gives the last screen it showed.</source>
        <translation>`bm` lui-même, ainsi qu’un `clear` ou un `cd` réussi, ne comptent pas comme dernière commande. Un programme plein écran (`vim`, `less`, `htop`) donne le dernier écran qu’il a affiché.</translation>
    </message>
    <message>
        <source>Use your terminals as usual</source>
        <translation>Utilisez vos terminaux comme d’habitude</translation>
    </message>
    <message>
        <source>Terminals opened after setup are recorded: each command, its output and how it ended. There is nothing to start.</source>
        <translation>Les terminaux ouverts après la configuration sont enregistrés&#xa0;: chaque commande, sa sortie et sa façon de se terminer. Il n’y a rien à lancer.</translation>
    </message>
    <message>
        <source>Copy from any app</source>
        <translation>Copiez depuis n’importe quelle application</translation>
    </message>
    <message>
        <source>The latest output of the terminal in front, or of the newest command anywhere when another app is in front. Long output keeps its start, its errors and its end; recognized secrets are redacted.</source>
        <translation>La dernière sortie du terminal au premier plan, ou de la commande la plus récente de tous les terminaux quand une autre application est au premier plan. Une longue sortie garde son début, ses erreurs et sa fin&#x202f;; les secrets reconnus sont masqués.</translation>
    </message>
    <message>
        <source>Paste it</source>
        <translation>Collez-la</translation>
    </message>
    <message>
        <source>Brumlet never takes the focus: the chat, issue or agent you were typing in still has it.</source>
        <translation>Brumlet ne prend jamais le focus&#xa0;: la discussion, le ticket ou l’agent où vous écriviez le garde.</translation>
    </message>
    <message>
        <source>Pick an older one</source>
        <translation>Choisissez-en une plus ancienne</translation>
    </message>
    <message>
        <source>Every terminal as a card with its recent commands: a number key copies a terminal&apos;s latest output, the arrow keys pick a command, typing searches them all.</source>
        <translation>Chaque terminal sous forme de carte avec ses commandes récentes&#xa0;: une touche numérique copie la dernière sortie d’un terminal, les flèches choisissent une commande, la saisie les recherche toutes.</translation>
    </message>
    <message>
        <source>Anywhere</source>
        <translation>Partout</translation>
    </message>
    <message>
        <source>Change them on the Shortcuts page.</source>
        <translation>Modifiez-les dans la page Raccourcis.</translation>
    </message>
    <message>
        <source>Copy latest output</source>
        <translation>Copier la dernière sortie</translation>
    </message>
    <message>
        <source>From the terminal in front, or the newest command anywhere.</source>
        <translation>Du terminal au premier plan, ou de la commande la plus récente.</translation>
    </message>
    <message>
        <source>Pick a command</source>
        <translation>Choisir une commande</translation>
    </message>
    <message>
        <source>Opens the island or the panel with every terminal.</source>
        <translation>Ouvre l’îlot ou le panneau avec tous les terminaux.</translation>
    </message>
    <message>
        <source>With the terminals open</source>
        <translation>Avec les terminaux ouverts</translation>
    </message>
    <message>
        <source>Search every terminal</source>
        <translation>Rechercher dans tous les terminaux</translation>
    </message>
    <message>
        <source>Number keys copy only while nothing is typed.</source>
        <translation>Les touches numériques ne copient que si rien n’est saisi.</translation>
    </message>
    <message>
        <source>Click</source>
        <translation>Clic</translation>
    </message>
    <message>
        <source>Select a command</source>
        <translation>Sélectionner une commande</translation>
    </message>
    <message>
        <source>Double-click</source>
        <translation>Double-clic</translation>
    </message>
    <message>
        <source>Copy that command</source>
        <translation>Copier cette commande</translation>
    </message>
    <message>
        <source>Mark it, to copy several together</source>
        <translation>La marquer, pour en copier plusieurs ensemble</translation>
    </message>
    <message>
        <source>At the shell prompt</source>
        <translation>À l’invite du shell</translation>
    </message>
    <message>
        <source>Ctrl+G is the key unless you picked another one when `bm setup` asked; `bm setup --saved-key` changes it. `bash` 3.2 can&apos;t change the command line: there Ctrl+G copies the command instead.</source>
        <translation>La touche est Ctrl+G, sauf si vous en avez choisi une autre quand `bm setup` l’a demandé&#x202f;; `bm setup --saved-key` la change. `bash` 3.2 ne peut pas modifier la ligne de commande&#xa0;: Ctrl+G y copie la commande à la place.</translation>
    </message>
    <message>
        <source>Find a saved command</source>
        <translation>Trouver une commande enregistrée</translation>
    </message>
    <message>
        <source>Type words from its note or its text: it is put on the command line, not run.</source>
        <translation>Tapez des mots de sa note ou de son texte&#xa0;: elle est placée sur la ligne de commande, sans être exécutée.</translation>
    </message>
    <message>
        <source>Move in the list</source>
        <translation>Se déplacer dans la liste</translation>
    </message>
    <message>
        <source>Ctrl+P and Ctrl+N work too.</source>
        <translation>Ctrl+P et Ctrl+N fonctionnent aussi.</translation>
    </message>
    <message>
        <source>Put it on the command line</source>
        <translation>La placer sur la ligne de commande</translation>
    </message>
    <message>
        <source>Clear what you typed</source>
        <translation>Effacer la saisie</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Complete a `bm` command or option</source>
        <translation>Compléter une commande ou une option de `bm`</translation>
    </message>
    <message>
        <source>In this window</source>
        <translation>Dans cette fenêtre</translation>
    </message>
    <message>
        <source>Go to a settings page</source>
        <translation>Aller à une page des paramètres</translation>
    </message>
    <message>
        <source>Previous or next page</source>
        <translation>Page précédente ou suivante</translation>
    </message>
    <message>
        <source>While the sidebar has the focus.</source>
        <translation>Quand la barre latérale a le focus.</translation>
    </message>
    <message>
        <source>bm commands</source>
        <translation>Commandes bm</translation>
    </message>
    <message>
        <source>Type them in any recorded terminal. `bm --help` lists every option.</source>
        <translation>Tapez-les dans n’importe quel terminal enregistré. `bm --help` liste toutes les options.</translation>
    </message>
    <message>
        <source>Copy the previous command from this terminal, with its output</source>
        <translation>Copier la commande précédente de ce terminal, avec sa sortie</translation>
    </message>
    <message>
        <source>The one before that</source>
        <translation>Celle d’avant</translation>
    </message>
    <message>
        <source>The last three in one paste, oldest first</source>
        <translation>Les trois dernières en un seul collage, la plus ancienne d’abord</translation>
    </message>
    <message>
        <source>The newest command from any terminal</source>
        <translation>La commande la plus récente de tous les terminaux</translation>
    </message>
    <message>
        <source>The output so far of a command still running in another terminal: a dev server, a long build</source>
        <translation>La sortie jusqu’ici d’une commande encore en cours dans un autre terminal&#xa0;: un serveur de développement, une longue compilation</translation>
    </message>
    <message>
        <source>Everything, or only the context around errors; smart is the default</source>
        <translation>Tout, ou seulement le contexte autour des erreurs&#x202f;; smart est le réglage par défaut</translation>
    </message>
    <message>
        <source>Print it instead of copying</source>
        <translation>L’afficher au lieu de la copier</translation>
    </message>
    <message>
        <source>Recent commands with their ids; `bm --id 42` copies that one</source>
        <translation>Commandes récentes avec leurs identifiants&#x202f;; `bm --id 42` copie celle-là</translation>
    </message>
    <message>
        <source>Find a command by its text, or by its output among the last 200</source>
        <translation>Trouver une commande par son texte, ou par sa sortie parmi les 200 dernières</translation>
    </message>
    <message>
        <source>Wait for a running command to finish, then print it</source>
        <translation>Attendre la fin d’une commande en cours, puis l’afficher</translation>
    </message>
    <message>
        <source>Stop recording, in every terminal or with `--here` only this one; `bm resume` starts again</source>
        <translation>Arrêter l’enregistrement, dans tous les terminaux ou avec `--here` dans celui-ci seulement&#x202f;; `bm resume` le relance</translation>
    </message>
    <message>
        <source>Delete the previous command for good, say after a secret was printed; `--all` deletes everything</source>
        <translation>Supprimer définitivement la commande précédente, par exemple après l’affichage d’un secret&#x202f;; `--all` supprime tout</translation>
    </message>
    <message>
        <source>Check the setup, from the rc file to recorded output</source>
        <translation>Vérifier l’installation, du fichier rc à la sortie enregistrée</translation>
    </message>
    <message>
        <source>Saved commands</source>
        <translation>Commandes enregistrées</translation>
    </message>
    <message>
        <source>Saving the same command again updates its note. Commands saved in the repository you are in are listed first.</source>
        <translation>Enregistrer de nouveau la même commande met sa note à jour. Les commandes enregistrées dans le dépôt où vous êtes sont listées en premier.</translation>
    </message>
    <message>
        <source>Keep the command you just ran, with a note to find it by; `-2` or `--id 42` for an older one</source>
        <translation>Garder la commande que vous venez de lancer, avec une note pour la retrouver&#x202f;; `-2` ou `--id 42` pour une plus ancienne</translation>
    </message>
    <message>
        <source>Keep one you haven&apos;t run</source>
        <translation>En garder une que vous n’avez pas lancée</translation>
    </message>
    <message>
        <source>Find one and put it on the command line</source>
        <translation>En trouver une et la placer sur la ligne de commande</translation>
    </message>
    <message>
        <source>At any prompt. Nothing runs by itself: edit it, or press Return yourself.</source>
        <translation>À n’importe quelle invite. Rien ne s’exécute tout seul&#xa0;: modifiez-la, ou appuyez vous-même sur Return.</translation>
    </message>
    <message>
        <source>The same search, but it copies the command</source>
        <translation>La même recherche, mais elle copie la commande</translation>
    </message>
    <message>
        <source>All of them; `--edit ID` and `--rm ID` change or delete one</source>
        <translation>Toutes&#x202f;; `--edit ID` et `--rm ID` en modifient ou en suppriment une</translation>
    </message>
    <message>
        <source>Where `saved.toml` is: a plain file you can edit and keep in your dotfiles. Expiring recordings and `bm forget` never touch it.</source>
        <translation>L’emplacement de `saved.toml`&#xa0;: un simple fichier que vous pouvez modifier et garder dans vos dotfiles. L’expiration des enregistrements et `bm forget` n’y touchent jamais.</translation>
    </message>
    <message>
        <source>Full documentation</source>
        <translation>Documentation complète</translation>
    </message>
    <message>
        <source>This guide on the web, with ssh, configuration and what to do when something is off.</source>
        <translation>Ce guide sur le web, avec ssh, la configuration et que faire quand quelque chose cloche.</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::HotKeyRecorder</name>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>Include Alt, or Ctrl with Super: Ctrl alone is every app&apos;s own shortcut.</source>
        <translation>Ajoutez Alt, ou Ctrl avec Super&#xa0;: Ctrl seul sert aux raccourcis de chaque application.</translation>
    </message>
    <message>
        <source>Press a shortcut…</source>
        <translation>Appuyez sur un raccourci…</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::IslandPage</name>
    <message>
        <source>Light or dark</source>
        <translation>Clair ou sombre</translation>
    </message>
    <message>
        <source>Settings, the terminals panel and the notices follow the system, or stay light or dark. The island is always dark.</source>
        <translation>Les paramètres, le panneau des terminaux et les notifications suivent le système, ou restent clairs ou sombres. L’îlot est toujours sombre.</translation>
    </message>
    <message>
        <source>Name the running command</source>
        <translation>Nommer la commande en cours</translation>
    </message>
    <message>
        <source>The bubble widens while a command runs, toward the side it opens from.</source>
        <translation>La bulle s’élargit pendant qu’une commande s’exécute, du côté où elle s’ouvre.</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Drag the bubble anywhere; it snaps to the edges of the screen and opens toward the side with room.</source>
        <translation>Faites glisser la bulle n’importe où&#x202f;; elle s’aimante aux bords de l’écran et s’ouvre du côté où il y a de la place.</translation>
    </message>
    <message>
        <source>Thin line when idle</source>
        <translation>Ligne fine au repos</translation>
    </message>
    <message>
        <source>Shrinks to a line of light in the status color; it grows back when the mouse reaches it.</source>
        <translation>Se réduit à une ligne lumineuse de la couleur de l’état&#x202f;; elle grandit de nouveau quand la souris l’atteint.</translation>
    </message>
    <message>
        <source>Side</source>
        <translation>Côté</translation>
    </message>
    <message>
        <source>Or drag the tab across the screen: it moves to the nearer edge.</source>
        <translation>Ou faites glisser l’onglet à travers l’écran&#xa0;: il passe au bord le plus proche.</translation>
    </message>
    <message>
        <source>Drag the tab up or down the edge; Brumlet remembers where.</source>
        <translation>Faites glisser l’onglet vers le haut ou le bas du bord&#x202f;; Brumlet s’en souvient.</translation>
    </message>
    <message>
        <source>Show the latest on hover</source>
        <translation>Afficher les dernières au survol</translation>
    </message>
    <message>
        <source>Expand on hover</source>
        <translation>Déployer au survol</translation>
    </message>
    <message>
        <source>A click or the pick shortcut opens the terminals.</source>
        <translation>Un clic ou le raccourci de choix ouvre les terminaux.</translation>
    </message>
    <message>
        <source>Otherwise it opens on a click or the pick shortcut.</source>
        <translation>Sinon, il s’ouvre d’un clic ou avec le raccourci de choix.</translation>
    </message>
    <message>
        <source>Hover delay</source>
        <translation>Délai de survol</translation>
    </message>
    <message>
        <source>Collapse delay</source>
        <translation>Délai de repli</translation>
    </message>
    <message>
        <source>How long the panel stays after the mouse leaves it.</source>
        <translation>Combien de temps le panneau reste affiché après le départ de la souris.</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Largeur</translation>
    </message>
    <message>
        <source>Height, at most</source>
        <translation>Hauteur maximale</translation>
    </message>
    <message>
        <source>Past this height the terminals scroll inside the panel.</source>
        <translation>Au-delà de cette hauteur, les terminaux défilent dans le panneau.</translation>
    </message>
    <message>
        <source>Opens in the middle of the screen</source>
        <translation>S’ouvre au milieu de l’écran</translation>
    </message>
    <message>
        <source>Hide from screen recordings and shares</source>
        <translation>Masquer des enregistrements et partages d’écran</translation>
    </message>
    <message>
        <source>Linux desktops show every window in screenshots, recordings and shared screens; Brumlet can&apos;t leave its own out.</source>
        <translation>Les bureaux Linux montrent toutes les fenêtres dans les captures, les enregistrements et les partages d’écran&#x202f;; Brumlet ne peut pas en exclure les siennes.</translation>
    </message>
    <message>
        <source>Hide over full-screen videos, slides and games</source>
        <translation>Masquer sur les vidéos, diaporamas et jeux en plein écran</translation>
    </message>
    <message>
        <source>Steps aside while a video player, a slide show or a game fills the screen, and is back when it leaves. Full-screen browsers, editors and terminals keep it.</source>
        <translation>S’efface quand un lecteur vidéo, un diaporama ou un jeu occupe l’écran, et revient ensuite. Les navigateurs, éditeurs et terminaux en plein écran le gardent.</translation>
    </message>
    <message>
        <source>With the pick shortcut, or Pick a Command… in the tray menu.</source>
        <translation>Avec le raccourci de choix, ou Choisir une commande… dans le menu de la zone de notification.</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::OverviewCard</name>
    <message>
        <source>Not updated: %1</source>
        <translation>Non mis à jour&#xa0;: %1</translation>
    </message>
    <message>
        <source>Couldn&apos;t read the recordings: %1</source>
        <translation>Impossible de lire les enregistrements&#xa0;: %1</translation>
    </message>
    <message>
        <source>Checking setup…</source>
        <translation>Vérification de l’installation…</translation>
    </message>
    <message>
        <source>until resumed</source>
        <translation>jusqu’à la reprise</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>encore %1</translation>
    </message>
    <message>
        <source>Recording paused</source>
        <translation>Enregistrement en pause</translation>
    </message>
    <message>
        <source>Setup needs attention: %1</source>
        <translation>L’installation demande votre attention&#xa0;: %1</translation>
    </message>
    <message>
        <source>Recording, all checks pass</source>
        <translation>Enregistrement actif, toutes les vérifications réussies</translation>
    </message>
    <message numerus="yes">
        <source>%n running</source>
        <translation>
            <numerusform>%n en cours</numerusform>
            <numerusform>%n en cours</numerusform>
        </translation>
    </message>
    <message>
        <source>Fix Setup…</source>
        <translation>Réparer l’installation…</translation>
    </message>
    <message numerus="yes">
        <source>terminals recorded</source>
        <translation>
            <numerusform>terminal enregistré</numerusform>
            <numerusform>terminaux enregistrés</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>commands today</source>
        <translation>
            <numerusform>commande aujourd’hui</numerusform>
            <numerusform>commandes aujourd’hui</numerusform>
        </translation>
    </message>
    <message>
        <source>stored on this computer</source>
        <translation>stockés localement</translation>
    </message>
    <message>
        <source>Recordings need attention: %1</source>
        <translation>Les enregistrements demandent votre attention&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::PanelKeyRows</name>
    <message>
        <source>Copy that terminal&apos;s latest output</source>
        <translation>Copier la dernière sortie de ce terminal</translation>
    </message>
    <message>
        <source>Move between commands and terminals</source>
        <translation>Passer d’une commande ou d’un terminal à l’autre</translation>
    </message>
    <message>
        <source>Copy the selected command</source>
        <translation>Copier la commande choisie</translation>
    </message>
    <message>
        <source>Mark several to copy together</source>
        <translation>En marquer plusieurs pour les copier ensemble</translation>
    </message>
    <message>
        <source>Smart, full or errors-only output</source>
        <translation>Sortie smart, complète ou erreurs seules</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::RecordingPage</name>
    <message>
        <source>Pause</source>
        <translation>Suspendre</translation>
    </message>
    <message>
        <source>For 15 minutes</source>
        <translation>Pendant 15&#xa0;minutes</translation>
    </message>
    <message>
        <source>For 1 hour</source>
        <translation>Pendant 1&#xa0;heure</translation>
    </message>
    <message>
        <source>For 8 hours</source>
        <translation>Pendant 8&#xa0;heures</translation>
    </message>
    <message>
        <source>Recording every set-up terminal</source>
        <translation>Enregistrement de chaque terminal configuré</translation>
    </message>
    <message>
        <source>Pausing stores nothing, not even the command line.</source>
        <translation>En pause, rien n’est stocké, pas même la ligne de commande.</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Reprendre</translation>
    </message>
    <message>
        <source>Paused in every terminal</source>
        <translation>En pause dans tous les terminaux</translation>
    </message>
    <message>
        <source>until resumed</source>
        <translation>jusqu’à la reprise</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Enregistrement</translation>
    </message>
    <message>
        <source>Edit Config…</source>
        <translation>Modifier…</translation>
    </message>
    <message>
        <source>Output, ignored commands, your own secret patterns</source>
        <translation>Sortie, commandes ignorées, vos motifs de secrets</translation>
    </message>
    <message>
        <source>A text file; every option is documented in it.</source>
        <translation>Un fichier texte&#x202f;; chaque option y est documentée.</translation>
    </message>
    <message>
        <source>What is recorded</source>
        <translation>Ce qui est enregistré</translation>
    </message>
    <message>
        <source>Secrets tools are never recorded</source>
        <translation>Les outils de secrets ne sont jamais enregistrés</translation>
    </message>
    <message>
        <source>op, pass, aws configure, vault read, kubectl get secret and more: only the command line is kept. Commands starting with a space are not kept at all.</source>
        <translation>op, pass, aws configure, vault read, kubectl get secret et d’autres&#xa0;: seule la ligne de commande est conservée. Les commandes commençant par une espace ne sont pas conservées du tout.</translation>
    </message>
    <message>
        <source>Terminals</source>
        <translation>Terminaux</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Afficher le dossier</translation>
    </message>
    <message>
        <source>200 commands per terminal, 30 days, 500 MB at most; older ones are removed by themselves.</source>
        <translation>200 commandes par terminal, 30&#xa0;jours, 500&#xa0;Mo au plus&#x202f;; les plus anciennes sont supprimées d’elles-mêmes.</translation>
    </message>
    <message>
        <source>Erase…</source>
        <translation>Effacer…</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Données</translation>
    </message>
    <message>
        <source>Erase all recordings</source>
        <translation>Effacer tous les enregistrements</translation>
    </message>
    <message>
        <source>Every command and its output. A command line can stay in the database file&apos;s unused space until it is overwritten.</source>
        <translation>Chaque commande et sa sortie. Une ligne de commande peut rester dans l’espace inutilisé du fichier de base de données jusqu’à ce qu’il soit réécrit.</translation>
    </message>
    <message>
        <source>%1 left</source>
        <translation>encore %1</translation>
    </message>
    <message>
        <source>Erase all recordings?</source>
        <translation>Effacer tous les enregistrements&#x202f;?</translation>
    </message>
    <message>
        <source>This can&apos;t be undone. Terminals keep recording new commands.</source>
        <translation>Cette action est irréversible. Les terminaux continuent d’enregistrer les nouvelles commandes.</translation>
    </message>
    <message>
        <source>Erase All</source>
        <translation>Tout effacer</translation>
    </message>
    <message>
        <source>%1 on this computer</source>
        <translation>%1 sur cet ordinateur</translation>
    </message>
    <message>
        <source>Couldn&apos;t open the config file: %1</source>
        <translation>Impossible d’ouvrir le fichier de configuration&#xa0;: %1</translation>
    </message>
    <message>
        <source>%1 did not start.</source>
        <translation>%1 n’a pas démarré.</translation>
    </message>
    <message>
        <source>no application is set to open it, and no text editor was found.</source>
        <translation>aucune application n’est définie pour l’ouvrir, et aucun éditeur de texte n’a été trouvé.</translation>
    </message>
    <message>
        <source>No file manager could show %1.</source>
        <translation>Aucun gestionnaire de fichiers n’a pu afficher %1.</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::ShortcutsPage</name>
    <message>
        <source>Global shortcuts</source>
        <translation>Raccourcis globaux</translation>
    </message>
    <message>
        <source>These work in every app and take the shortcut from it: avoid ones your other apps or your desktop use (Ctrl+Alt+T opens a terminal on many desktops, for example).</source>
        <translation>Ils fonctionnent dans toutes les applications et leur prennent le raccourci&#xa0;: évitez ceux qu’utilisent vos autres applications ou votre bureau (Ctrl+Alt+T ouvre un terminal sur de nombreux bureaux, par exemple).</translation>
    </message>
    <message>
        <source>Copy latest output</source>
        <translation>Copier la dernière sortie</translation>
    </message>
    <message>
        <source>From the terminal in front, or the newest command anywhere.</source>
        <translation>Du terminal au premier plan, ou de la commande la plus récente.</translation>
    </message>
    <message>
        <source>Pick a command</source>
        <translation>Choisir une commande</translation>
    </message>
    <message>
        <source>Opens the island or the panel with every terminal.</source>
        <translation>Ouvre l’îlot ou le panneau avec tous les terminaux.</translation>
    </message>
    <message>
        <source>Which terminal the copy shortcut uses</source>
        <translation>Le terminal qu’utilise le raccourci de copie</translation>
    </message>
    <message>
        <source>Copy from the exact window in front</source>
        <translation>Copier depuis la fenêtre exacte au premier plan</translation>
    </message>
    <message>
        <source>Tells terminal windows apart when the terminal runs one process per window or tells its shells their window (WINDOWID). Others use the most recently active window.</source>
        <translation>Distingue les fenêtres de terminal quand le terminal lance un processus par fenêtre ou indique leur fenêtre à ses shells (WINDOWID). Pour les autres, c’est la dernière fenêtre active.</translation>
    </message>
    <message>
        <source>In the panel</source>
        <translation>Dans le panneau</translation>
    </message>
    <message>
        <source>Clicks, keys at the shell prompt and the `bm` commands are on the Guide page.</source>
        <translation>Les clics, les touches à l’invite du shell et les commandes `bm` sont dans la page Guide.</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::SidebarIdentity</name>
    <message>
        <source>Recording paused</source>
        <translation>Enregistrement en pause</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Enregistre</translation>
    </message>
    <message numerus="yes">
        <source>Recording %n terminals</source>
        <translation>
            <numerusform>Enregistre %n terminal</numerusform>
            <numerusform>Enregistre %n terminaux</numerusform>
        </translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>Vérification…</translation>
    </message>
    <message>
        <source>Needs attention</source>
        <translation>À vérifier</translation>
    </message>
</context>
<context>
    <name>BrumletBar::settings::Stepper</name>
    <message>
        <source>Decrease %1</source>
        <translation>Diminuer %1</translation>
    </message>
    <message>
        <source>Increase %1</source>
        <translation>Augmenter %1</translation>
    </message>
</context>
<context>
    <name>BrumletBar::setup::OnboardingModel</name>
    <message>
        <source>Couldn&apos;t change login item: </source>
        <translation>Impossible de modifier le lancement à la connexion&#xa0;: </translation>
    </message>
    <message>
        <source>Not recorded: </source>
        <translation>Non enregistré&#xa0;: </translation>
    </message>
    <message>
        <source>. Brumlet doesn&apos;t record Warp, JetBrains IDE terminals or Emacs terminals; use Ghostty, GNOME Terminal, Konsole, kitty, WezTerm, Alacritty, or the terminal of VS Code, Cursor or Zed.</source>
        <translation>. Brumlet n’enregistre ni Warp, ni les terminaux des IDE JetBrains, ni ceux d’Emacs&#x202f;; utilisez Ghostty, GNOME Terminal, Konsole, kitty, WezTerm, Alacritty ou le terminal de VS Code, Cursor ou Zed.</translation>
    </message>
    <message>
        <source>Quit Brumlet</source>
        <translation>Quitter Brumlet</translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation>Plus tard</translation>
    </message>
</context>
<context>
    <name>BrumletBar::setup::OnboardingView</name>
    <message>
        <source>Brumlet records each command&apos;s output in your terminals.</source>
        <translation>Brumlet enregistre la sortie de chaque commande dans vos terminaux.</translation>
    </message>
    <message>
        <source>Your recordings stay on this computer and aren&apos;t uploaded. Brumlet doesn&apos;t go online.</source>
        <translation>Vos enregistrements restent sur cet ordinateur et ne sont pas envoyés. Brumlet ne se connecte pas à Internet.</translation>
    </message>
    <message>
        <source>Recognized secrets are redacted before anything is copied.</source>
        <translation>Les secrets reconnus sont masqués avant toute copie.</translation>
    </message>
    <message>
        <source>To do that, Brumlet adds marked blocks to your shell&apos;s startup files, shown below. Your own lines aren&apos;t edited, a backup is made first, and you can remove them any time. ⌃G at the prompt then opens saved commands; you can change or turn off that key.</source>
        <translation>Pour cela, Brumlet ajoute des blocs balisés aux fichiers de démarrage de votre shell, montrés ci-dessous. Vos propres lignes ne sont pas modifiées, une sauvegarde est faite avant, et vous pouvez les retirer à tout moment. ⌃G à l’invite ouvre ensuite les commandes enregistrées&#x202f;; vous pouvez changer ou désactiver cette touche.</translation>
    </message>
    <message>
        <source>Almost there</source>
        <translation>Presque fini</translation>
    </message>
    <message>
        <source>Open a **new terminal tab**, or run `exec zsh` (bash: `exec bash`, fish: `exec fish`) in one that is already open, then run any command and check again. Shells that were already open aren&apos;t recorded until then.</source>
        <translation>Ouvrez un **nouvel onglet de terminal**, ou lancez `exec zsh` (bash&#xa0;: `exec bash`, fish&#xa0;: `exec fish`) dans un onglet déjà ouvert, puis lancez une commande et vérifiez de nouveau. Les shells déjà ouverts ne sont pas enregistrés d’ici là.</translation>
    </message>
    <message>
        <source>Open Brumlet at login, so the shortcuts and coding agents keep working after a restart</source>
        <translation>Ouvrir Brumlet à la connexion, pour que les raccourcis et les agents de code fonctionnent encore après un redémarrage</translation>
    </message>
    <message>
        <source>Check Again</source>
        <translation>Vérifier de nouveau</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>Point your shell at this Brumlet</source>
        <translation>Faire pointer votre shell vers ce Brumlet</translation>
    </message>
    <message>
        <source>New terminals aren&apos;t recorded: your shell&apos;s startup files run Brumlet from where it was set up, and it can&apos;t run from there any more (the app was moved or deleted, for example). Updating points them at this copy of the app. Only Brumlet&apos;s marked blocks change, and a backup is made first.</source>
        <translation>Les nouveaux terminaux ne sont pas enregistrés&#xa0;: les fichiers de démarrage de votre shell lancent Brumlet depuis l’endroit où il a été configuré, et il ne peut plus s’y exécuter (l’application a été déplacée ou supprimée, par exemple). La mise à jour les fait pointer vers cette copie de l’application. Seuls les blocs balisés de Brumlet changent, et une sauvegarde est faite avant.</translation>
    </message>
    <message>
        <source>Update Brumlet&apos;s shell setup</source>
        <translation>Mettre à jour la configuration du shell de Brumlet</translation>
    </message>
    <message>
        <source>Your shell&apos;s startup file runs Brumlet&apos;s recorder from wherever PATH finds it, which may be another copy than this app&apos;s (a package&apos;s, an older one) and can&apos;t be checked from here. Updating makes it run this app&apos;s copy, which updates with the app. Only Brumlet&apos;s marked blocks change, and a backup is made first.</source>
        <translation>Le fichier de démarrage de votre shell lance l’enregistreur de Brumlet là où PATH le trouve, ce qui peut être une autre copie que celle de cette application (celle d’un paquet, une plus ancienne) et ne peut pas être vérifié d’ici. La mise à jour lui fait lancer la copie de cette application, qui se met à jour avec elle. Seuls les blocs balisés de Brumlet changent, et une sauvegarde est faite avant.</translation>
    </message>
    <message>
        <source>This version of Brumlet updates what it added to your shell&apos;s startup files. Updates there carry fixes, for example for other terminals&apos; own shell integration, or for bash in new terminal windows. Only Brumlet&apos;s marked blocks change, and a backup is made first.</source>
        <translation>Cette version de Brumlet met à jour ce qu’il a ajouté aux fichiers de démarrage de votre shell. Ces mises à jour apportent des corrections, par exemple pour l’intégration shell propre à d’autres terminaux, ou pour bash dans les nouvelles fenêtres de terminal. Seuls les blocs balisés de Brumlet changent, et une sauvegarde est faite avant.</translation>
    </message>
    <message>
        <source>Copy terminal output without selecting text</source>
        <translation>Copiez la sortie du terminal sans sélectionner de texte</translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation>Chargement…</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>Set Up</source>
        <translation>Configurer</translation>
    </message>
    <message>
        <source>Then press </source>
        <translation>Appuyez ensuite sur </translation>
    </message>
    <message>
        <source> anywhere to copy the latest output. To change settings later, open Brumlet again from your applications menu.</source>
        <translation> n’importe où pour copier la dernière sortie. Pour modifier les paramètres plus tard, rouvrez Brumlet depuis le menu des applications.</translation>
    </message>
    <message>
        <source>Waiting for the first command in a new tab</source>
        <translation>En attente de la première commande dans un nouvel onglet</translation>
    </message>
</context>
<context>
    <name>BrumletBar::setup::OnboardingWindow</name>
    <message>
        <source>Set Up Brumlet</source>
        <translation>Configurer Brumlet</translation>
    </message>
</context>
<context>
    <name>BrumletKit::Presentation</name>
    <message>
        <source>binary output, not copied</source>
        <translation>sortie binaire, non copiée</translation>
    </message>
    <message>
        <source>output file damaged</source>
        <translation>fichier de sortie endommagé</translation>
    </message>
    <message>
        <source>output not recorded</source>
        <translation>sortie non enregistrée</translation>
    </message>
    <message>
        <source>no output</source>
        <translation>aucune sortie</translation>
    </message>
    <message numerus="yes">
        <source>%1 lines</source>
        <translation>
            <numerusform>%1 ligne</numerusform>
            <numerusform>%1 lignes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 → %2 lines</source>
        <translation>
            <numerusform>%1 → %2 ligne</numerusform>
            <numerusform>%1 → %2 lignes</numerusform>
        </translation>
    </message>
    <message>
        <source>(blank command)</source>
        <translation>(commande vide)</translation>
    </message>
    <message numerus="yes">
        <source>+%n lines</source>
        <translation>
            <numerusform>+%n ligne</numerusform>
            <numerusform>+%n lignes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n redacted</source>
        <translation>
            <numerusform>%n masqué</numerusform>
            <numerusform>%n masqués</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n commands</source>
        <translation>
            <numerusform>%n commande</numerusform>
            <numerusform>%n commandes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n failed</source>
        <translation>
            <numerusform>%n en échec</numerusform>
            <numerusform>%n en échec</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%ns ago</source>
        <translation>
            <numerusform>il y a %n&#xa0;s</numerusform>
            <numerusform>il y a %n&#xa0;s</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%nm ago</source>
        <translation>
            <numerusform>il y a %n&#xa0;min</numerusform>
            <numerusform>il y a %n&#xa0;min</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%nd ago</source>
        <translation>
            <numerusform>il y a %n&#xa0;jour</numerusform>
            <numerusform>il y a %n&#xa0;jours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%nh ago</source>
        <translation>
            <numerusform>il y a %n&#xa0;h</numerusform>
            <numerusform>il y a %n&#xa0;h</numerusform>
        </translation>
    </message>
    <message>
        <source>Nothing recorded yet: open a new terminal tab and run a command.</source>
        <translation>Rien n’a encore été enregistré&#xa0;: ouvrez un nouvel onglet de terminal et lancez une commande.</translation>
    </message>
    <message>
        <source>Brumlet isn&apos;t set up for your shell yet: choose “Set Up Terminal…” from Brumlet&apos;s menu.</source>
        <translation>Brumlet n’est pas encore configuré pour votre shell&#xa0;: choisissez «&#xa0;Configurer le terminal…&#xa0;» dans le menu de Brumlet.</translation>
    </message>
    <message>
        <source>Searching older commands…</source>
        <translation>Recherche dans les commandes plus anciennes…</translation>
    </message>
    <message>
        <source>No finished commands yet. Run one in a terminal tab.</source>
        <translation>Aucune commande terminée pour l’instant. Lancez-en une dans un onglet de terminal.</translation>
    </message>
    <message>
        <source>No recent command matches “%1”.</source>
        <translation>Aucune commande récente ne correspond à «&#xa0;%1&#xa0;».</translation>
    </message>
    <message>
        <source>No output.</source>
        <translation>Aucune sortie.</translation>
    </message>
    <message>
        <source>The recorded output can&apos;t be read: its file is missing or damaged.</source>
        <translation>La sortie enregistrée est illisible&#xa0;: son fichier est manquant ou endommagé.</translation>
    </message>
    <message>
        <source>Output was not recorded.</source>
        <translation>La sortie n’a pas été enregistrée.</translation>
    </message>
</context>
<context>
    <name>BrumletKit::TerminalCards</name>
    <message>
        <source>Terminal</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>%1 isn&apos;t recorded: Brumlet doesn&apos;t record Warp, JetBrains IDE terminals or Emacs terminals. Use Ghostty, GNOME Terminal, Konsole, kitty, WezTerm, Alacritty, or the terminal of VS Code, Cursor or Zed.</source>
        <translation>%1 n’est pas enregistré&#xa0;: Brumlet n’enregistre ni Warp, ni les terminaux des IDE JetBrains, ni ceux d’Emacs. Utilisez Ghostty, GNOME Terminal, Konsole, kitty, WezTerm, Alacritty ou le terminal de VS Code, Cursor ou Zed.</translation>
    </message>
    <message>
        <source>%1: no command has finished in its recorded windows yet.</source>
        <translation>%1&#xa0;: aucune commande n’est encore terminée dans ses fenêtres enregistrées.</translation>
    </message>
    <message>
        <source>%1: none of its open windows is recorded. A tab opened before Brumlet was set up isn&apos;t: open a new tab, or run `exec $SHELL` in it.</source>
        <translation>%1&#xa0;: aucune de ses fenêtres ouvertes n’est enregistrée. Un onglet ouvert avant la configuration de Brumlet ne l’est pas&#xa0;: ouvrez un nouvel onglet ou lancez-y `exec $SHELL`.</translation>
    </message>
</context>
<context>
    <name>DestructiveAlert</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Brumlet</source>
        <translation>Brumlet</translation>
    </message>
</context>
<context>
    <name>DiagnosticsExport</name>
    <message>
        <source>Could not write the zip file.</source>
        <translation>Impossible d’écrire le fichier zip.</translation>
    </message>
    <message>
        <source>Zip archives (*.zip)</source>
        <translation>Archives zip (*.zip)</translation>
    </message>
</context>
<context>
    <name>EdgeSide</name>
    <message>
        <source>Left</source>
        <translation>Gauche</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Droite</translation>
    </message>
</context>
<context>
    <name>InstallLocation</name>
    <message>
        <source>This copy of Brumlet is missing its command-line helpers: download it again.</source>
        <translation>Il manque à cette copie de Brumlet ses outils en ligne de commande&#xa0;: téléchargez-la de nouveau.</translation>
    </message>
    <message>
        <source>Brumlet is running from a temporary copy: quit it, install it, then open it again. The setup refers to the app&apos;s location.</source>
        <translation>Brumlet s’exécute depuis une copie temporaire&#xa0;: quittez-le, installez-le, puis rouvrez-le. La configuration fait référence à l’emplacement de l’application.</translation>
    </message>
    <message>
        <source>Brumlet is running from a temporary folder, which the system may empty: move it somewhere lasting first. The setup refers to the app&apos;s location.</source>
        <translation>Brumlet s’exécute depuis un dossier temporaire que le système peut vider&#xa0;: déplacez-le d’abord dans un emplacement durable. La configuration fait référence à l’emplacement de l’application.</translation>
    </message>
</context>
<context>
    <name>IslandPage</name>
    <message>
        <source>Reset Position</source>
        <translation>Réinitialiser la position</translation>
    </message>
    <message>
        <source>Light or dark</source>
        <translation>Clair ou sombre</translation>
    </message>
    <message>
        <source>Theme</source>
        <translation>Thème</translation>
    </message>
    <message>
        <source>Show Brumlet as</source>
        <translation>Afficher Brumlet en</translation>
    </message>
    <message>
        <source>Island style</source>
        <translation>Style de l’îlot</translation>
    </message>
    <message>
        <source>Bubble</source>
        <translation>Bulle</translation>
    </message>
    <message>
        <source>Side</source>
        <translation>Côté</translation>
    </message>
    <message>
        <source>Side dock</source>
        <translation>Dock latéral</translation>
    </message>
    <message>
        <source>Expansion</source>
        <translation>Déploiement</translation>
    </message>
    <message>
        <source>Panel size</source>
        <translation>Taille du panneau</translation>
    </message>
    <message>
        <source>Terminals panel</source>
        <translation>Panneau des terminaux</translation>
    </message>
    <message>
        <source>Recording and full screen</source>
        <translation>Enregistrement et plein écran</translation>
    </message>
</context>
<context>
    <name>IslandStyle</name>
    <message>
        <source>Detailed</source>
        <translation>Détaillé</translation>
    </message>
    <message>
        <source>Clean</source>
        <translation>Épuré</translation>
    </message>
    <message>
        <source>A wider strip that also names the running command.</source>
        <translation>Une bande plus large qui nomme aussi la commande en cours.</translation>
    </message>
    <message>
        <source>A short strip: how many run and how the last command went.</source>
        <translation>Une bande courte&#xa0;: combien s’exécutent et comment s’est terminée la dernière commande.</translation>
    </message>
</context>
<context>
    <name>MenuState</name>
    <message>
        <source>Not up to date: %1</source>
        <translation>Pas à jour&#xa0;: %1</translation>
    </message>
    <message>
        <source>Brumlet — 1 command running</source>
        <translation>Brumlet — 1 commande en cours</translation>
    </message>
    <message numerus="yes">
        <source>Brumlet — %n commands running</source>
        <translation>
            <numerusform>Brumlet — %n commande en cours</numerusform>
            <numerusform>Brumlet — %n commandes en cours</numerusform>
        </translation>
    </message>
    <message>
        <source>Brumlet — the last command failed</source>
        <translation>Brumlet — la dernière commande a échoué</translation>
    </message>
</context>
<context>
    <name>OutputMode</name>
    <message>
        <source>Smart</source>
        <translation>Smart</translation>
    </message>
    <message>
        <source>Full</source>
        <translation>Complète</translation>
    </message>
    <message>
        <source>Errors only</source>
        <translation>Erreurs seules</translation>
    </message>
</context>
<context>
    <name>OverviewModel</name>
    <message>
        <source>the checks did not run: %1</source>
        <translation>les vérifications n’ont pas pu s’exécuter&#xa0;: %1</translation>
    </message>
</context>
<context>
    <name>PresentationMode</name>
    <message>
        <source>Dynamic island</source>
        <translation>Îlot dynamique</translation>
    </message>
    <message>
        <source>Floating bubble</source>
        <translation>Bulle flottante</translation>
    </message>
    <message>
        <source>Side dock</source>
        <translation>Dock latéral</translation>
    </message>
    <message>
        <source>A strip at the top of the screen shows what runs and how the last command went; hover or press the pick shortcut to open the terminals.</source>
        <translation>Une bande en haut de l’écran montre ce qui s’exécute et comment s’est terminée la dernière commande&#x202f;; survolez-la ou utilisez le raccourci de choix pour ouvrir les terminaux.</translation>
    </message>
    <message>
        <source>A small bubble above every app. Drag it anywhere; hover or click it to open the terminals.</source>
        <translation>Une petite bulle au-dessus de toutes les applications. Placez-la où vous voulez&#x202f;; survolez-la ou cliquez dessus pour ouvrir les terminaux.</translation>
    </message>
    <message>
        <source>A small tab on the left or right edge of the screen, out of the way of what you read. Hover to see the latest commands; click to open the terminals.</source>
        <translation>Un petit onglet sur le bord gauche ou droit de l’écran, à l’écart de ce que vous lisez. Survolez-le pour voir les dernières commandes&#x202f;; cliquez pour ouvrir les terminaux.</translation>
    </message>
    <message>
        <source>Tray only</source>
        <translation>Icône seule</translation>
    </message>
    <message>
        <source>Only the tray icon and its menu; the pick shortcut opens the terminals in the middle of the screen.</source>
        <translation>Seulement l’icône de la zone de notification et son menu&#x202f;; le raccourci de choix ouvre les terminaux au milieu de l’écran.</translation>
    </message>
</context>
<context>
    <name>SettingsPage</name>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Brumlet at a glance, and how it starts.</source>
        <translation>Brumlet en un coup d’œil, et son démarrage.</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Apparence</translation>
    </message>
    <message>
        <source>At the top of the screen, floating anywhere, on the side of the screen, or in the tray.</source>
        <translation>En haut de l’écran, flottant n’importe où, sur le bord de l’écran ou dans la zone de notification.</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>Raccourcis</translation>
    </message>
    <message>
        <source>Copy and pick from any app, without switching to a terminal.</source>
        <translation>Copiez et choisissez depuis n’importe quelle application, sans passer par un terminal.</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Enregistrement</translation>
    </message>
    <message>
        <source>What Brumlet keeps, for how long, and how to stop it.</source>
        <translation>Ce que Brumlet conserve, combien de temps, et comment l’arrêter.</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Données</translation>
    </message>
    <message>
        <source>Agents</source>
        <translation>Agents</translation>
    </message>
    <message>
        <source>Let coding agents read what ran in your terminals.</source>
        <translation>Laissez les agents de code lire ce qui s’est exécuté dans vos terminaux.</translation>
    </message>
    <message>
        <source>Guide</source>
        <translation>Guide</translation>
    </message>
    <message>
        <source>How Brumlet is used, every key it answers to, and the bm commands worth knowing.</source>
        <translation>Comment utiliser Brumlet, toutes les touches auxquelles il répond et les commandes bm à connaître.</translation>
    </message>
    <message>
        <source>Brumlet</source>
        <translation>Brumlet</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Version, updates and where to find help.</source>
        <translation>Version, mises à jour et où trouver de l’aide.</translation>
    </message>
</context>
<context>
    <name>SettingsWindow</name>
    <message>
        <source>Brumlet Settings</source>
        <translation>Paramètres de Brumlet</translation>
    </message>
</context>
<context>
    <name>UpdateReminder</name>
    <message>
        <source>Update Available…</source>
        <translation>Mise à jour disponible…</translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation>Rechercher des mises à jour…</translation>
    </message>
    <message>
        <source>Brumlet %1 is available</source>
        <translation>Brumlet %1 est disponible</translation>
    </message>
    <message>
        <source>Click to review and install it, or choose Update Available… in the Brumlet menu.</source>
        <translation>Cliquez pour la voir et l’installer, ou choisissez Mise à jour disponible… dans le menu de Brumlet.</translation>
    </message>
</context>
</TS>
