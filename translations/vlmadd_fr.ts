<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Assertion</name>
    <message>
        <source>Environment variable not defined: %1</source>
        <comment>%1 is the variable name</comment>
        <translation>Variable d&apos;environnement non définie : %1</translation>
    </message>
    <message>
        <source>Source file name empty while changing extension</source>
        <translation>Nom de fichier source vide lors du changement d&apos;extension</translation>
    </message>
    <message>
        <source>Extension empty while changing it to a file</source>
        <translation>Extension vide lors de son changement sur un fichier</translation>
    </message>
    <message>
        <source>Extension not beginning with period while changing it to a file</source>
        <translation>Extension ne commençant pas par un point lors de son changement sur un fichier</translation>
    </message>
    <message>
        <source>%1 cannot be removed:
	%2</source>
        <comment>%1 is the file name, %2 a system-dependent error message</comment>
        <translation>%1 ne peut pas être supprimé :
	%2</translation>
    </message>
    <message>
        <source>Cannot rename %1 to %2:
	%3</source>
        <comment>%1 is the old file name, %2 the new file name and %3 a system-dependent error message</comment>
        <translation>Impossible de renommer %1 en %2 :
	%3</translation>
    </message>
    <message>
        <source>Cannot stat current working directory:</source>
        <comment>Followed by a system-dependent message</comment>
        <translation>Impossible d&apos;obtenir l&apos;état du répertoire de travail courant :</translation>
    </message>
    <message>
        <source>Null pointer for value while reading file %1</source>
        <comment>%1 is the file name</comment>
        <translation>Pointeur nul pour la valeur lors de la lecture du fichier %1</translation>
    </message>
    <message>
        <source>Null pointer for time while reading file %1</source>
        <comment>%1 is the file name</comment>
        <translation>Pointeur nul pour l&apos;heure lors de la lecture du fichier %1</translation>
    </message>
    <message>
        <source>Bad hexadecimal number while reading file %1</source>
        <comment>%1 is the file name</comment>
        <translation>Nombre hexadécimal incorrect lors de la lecture du fichier %1</translation>
    </message>
    <message>
        <source>Bad decimal number while reading file %1</source>
        <comment>%1 is the file name</comment>
        <translation>Nombre décimal incorrect lors de la lecture du fichier %1</translation>
    </message>
    <message>
        <source>Cannot eval file key</source>
        <translation>Impossible d&apos;évaluer la clé de fichier</translation>
    </message>
</context>
<context>
    <name>Display Message</name>
    <message>
        <source>%1 %2 - INTERNAL ERROR: %3
</source>
        <comment>Used for internal error message
%1: product name
%2: executable name
%3: message to display</comment>
        <translation>%1 %2 - ERREUR INTERNE : %3
</translation>
    </message>
    <message>
        <source>%1 %2 - ERROR: %3
</source>
        <comment>Used for user errors messages
%1: product name
%2: executable name
%3: message to display</comment>
        <translation>%1 %2 - ERREUR : %3
</translation>
    </message>
    <message>
        <source>%1 %2 - FATAL ERROR: %3
</source>
        <comment>Used for fatal error message
%1: product name
%2: executable name
%3: message to display</comment>
        <translation>%1 %2 - ERREUR FATALE : %3
</translation>
    </message>
    <message>
        <source>%1 %2: Cannot recover from earlier errors ...
</source>
        <comment>Used to display Panic Error messages
%1: product name
%2: executable name</comment>
        <translation>%1 %2 : Impossible de poursuivre après les erreurs précédentes ...
</translation>
    </message>
    <message>
        <source>%1 %2 - INFO: %3
</source>
        <comment>Used for information messages%1:product name
%2: executable name
%3: message to print</comment>
        <translation>%1 %2 - INFO : %3
</translation>
    </message>
    <message>
        <source>%1 %2 - WARNING: %3
</source>
        <comment>Used for warning messages
%1: product name
%2: executable name
%3: message</comment>
        <translation>%1 %2 - AVERTISSEMENT : %3
</translation>
    </message>
</context>
<context>
    <name>Dump</name>
    <message>
        <source>Error: %1 cannot be combined with %2
</source>
        <comment>%1 and %2 are options as written on the command line</comment>
        <translation>Erreur : %1 ne peut pas être utilisée avec %2
</translation>
    </message>
    <message>
        <source>Error: only one store file may be given: %1
</source>
        <comment>%1 is a file name</comment>
        <translation>Erreur : un seul fichier de stockage peut être indiqué : %1
</translation>
    </message>
    <message>
        <source>Error: %1 is not a store file: its name must end in .vlm or .idx
</source>
        <comment>%1 is a file name</comment>
        <translation>Erreur : %1 n&apos;est pas un fichier de stockage : son nom doit se terminer par .vlm ou .idx
</translation>
    </message>
    <message>
        <source>Error: option %1 needs a value, as in %1=VALUE
</source>
        <comment>%1 is an option name</comment>
        <translation>Erreur : l&apos;option %1 demande une valeur, comme dans %1=VALEUR
</translation>
    </message>
    <message>
        <source>Error: option %1 takes no value
</source>
        <comment>%1 is an option name</comment>
        <translation>Erreur : l&apos;option %1 ne prend pas de valeur
</translation>
    </message>
    <message>
        <source>Error: %1 takes a number of sub-values from 0 to 9999, not &apos;%2&apos;
</source>
        <comment>%1 is an option name; %2 what the user gave</comment>
        <translation>Erreur : %1 attend un nombre de sous-valeurs de 0 à 9999, pas &apos;%2&apos;
</translation>
    </message>
    <message>
        <source>Error: %1 takes a number of records, not &apos;%2&apos;
</source>
        <comment>%1 is an option name; %2 what the user gave</comment>
        <translation>Erreur : %1 attend un nombre d&apos;enregistrements, pas &apos;%2&apos;
</translation>
    </message>
    <message>
        <source>Error: name a store with -metric=METRIC_ID or with the path of its .vlm or .idx file, or use --list
</source>
        <comment>do not translate option names</comment>
        <translation>Erreur : désignez un stockage par -metric=METRIC_ID ou par le chemin de son fichier .vlm ou .idx, ou utilisez --list
</translation>
    </message>
    <message>
        <source>Run vlm_dump --help for the options.
</source>
        <comment>do not translate vlm_dump --help</comment>
        <translation>Lancez vlm_dump --help pour voir les options.
</translation>
    </message>
    <message>
        <source>Unable to write the output: %1</source>
        <comment>%1 is a system message</comment>
        <translation>Impossible d&apos;écrire la sortie : %1</translation>
    </message>
    <message>
        <source>The DataBase file %1 is missing; run vlm_dump --check</source>
        <comment>%1 is a file name; do not translate vlm_dump --check</comment>
        <translation>Le fichier de base de données %1 est absent ; lancez vlm_dump --check</translation>
    </message>
    <message>
        <source>The index file %1 is missing; run vlm_dump --repair</source>
        <comment>%1 is a file name; do not translate vlm_dump --repair</comment>
        <translation>Le fichier d&apos;index %1 est absent ; lancez vlm_dump --repair</translation>
    </message>
    <message>
        <source>Unable to open %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Impossible d&apos;ouvrir %1 : %2</translation>
    </message>
    <message>
        <source>Unable to read %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Impossible de lire %1 : %2</translation>
    </message>
    <message>
        <source>The index entry of key %1 points to no record of that key (offset %2); run vlm_dump --check</source>
        <comment>%1 is a file key, %2 a byte offset; do not translate vlm_dump --check</comment>
        <translation>L&apos;entrée d&apos;index de la clé %1 ne désigne aucun enregistrement de cette clé (position %2) ; lancez vlm_dump --check</translation>
    </message>
    <message>
        <source>Unable to read the directory %1: %2</source>
        <comment>%1 is a directory name; %2 a system message</comment>
        <translation>Impossible de lire le répertoire %1 : %2</translation>
    </message>
    <message>
        <source>  -count=%1  (records: %2)
</source>
        <comment>do not translate -count=; %1 is a number of sub-values</comment>
        <translation>  -count=%1  (enregistrements : %2)
</translation>
    </message>
    <message>
        <source>The name of %1 does not tell its number of sub-values: give it with -count=N</source>
        <comment>%1 is a file name; do not translate -count=N</comment>
        <translation>Le nom de %1 n&apos;indique pas son nombre de sous-valeurs : donnez-le avec -count=N</translation>
    </message>
    <message>
        <source>%1 is not a store of %2 sub-values</source>
        <comment>%1 is a file name; %2 a number</comment>
        <translation>%1 n&apos;est pas un stockage de %2 sous-valeurs</translation>
    </message>
    <message>
        <source>No such store: neither %1 nor %2 exists</source>
        <comment>%1 and %2 are file names</comment>
        <translation>Stockage introuvable : ni %1 ni %2 n&apos;existe</translation>
    </message>
    <message>
        <source>No store for metric %1 and user %2 in %3</source>
        <comment>%1 is a metric, %2 a user name, %3 a directory</comment>
        <translation>Aucun stockage pour la métrique %1 et l&apos;utilisateur %2 dans %3</translation>
    </message>
    <message>
        <source>No store for metric %1 and user %2 with %3 sub-values in %4</source>
        <comment>%1 is a metric, %2 a user name, %3 a number, %4 a directory</comment>
        <translation>Aucun stockage pour la métrique %1 et l&apos;utilisateur %2 avec %3 sous-valeurs dans %4</translation>
    </message>
    <message>
        <source>Several stores hold metric %1 for user %2; choose one with -count=N:</source>
        <comment>%1 is a metric, %2 a user name; do not translate -count=N</comment>
        <translation>Plusieurs stockages contiennent la métrique %1 pour l&apos;utilisateur %2 ; choisissez-en un avec -count=N :</translation>
    </message>
    <message>
        <source>Still wrong (records are never rewritten): %1
</source>
        <comment>%1 describes a fault of the store</comment>
        <translation>Toujours incorrect (les enregistrements ne sont jamais réécrits) : %1
</translation>
    </message>
    <message>
        <source>Created the missing DataBase file %1, empty
</source>
        <comment>%1 is a file name</comment>
        <translation>Fichier de base de données absent %1 créé, vide
</translation>
    </message>
    <message>
        <source>Cut a partial record off the end of %1 (bytes: %2)
</source>
        <comment>%1 is a file name, %2 a number</comment>
        <translation>Enregistrement partiel coupé à la fin de %1 (octets : %2)
</translation>
    </message>
    <message>
        <source>Rebuilt the index file %1 (entries: %2)
</source>
        <comment>%1 is a file name, %2 a number</comment>
        <translation>Fichier d&apos;index %1 reconstruit (entrées : %2)
</translation>
    </message>
    <message>
        <source>Nothing to repair in store %1
</source>
        <comment>%1 is a store name</comment>
        <translation>Rien à réparer dans le stockage %1
</translation>
    </message>
    <message>
        <source>The DataBase file %1 is missing
</source>
        <comment>%1 is a file name</comment>
        <translation>Le fichier de base de données %1 est absent
</translation>
    </message>
    <message>
        <source>Store %1: sound
</source>
        <comment>%1 is a store name</comment>
        <translation>Stockage %1 : sain
</translation>
    </message>
    <message>
        <source>Store %1: violations found: %2
</source>
        <comment>%1 is a store name, %2 a number</comment>
        <translation>Stockage %1 : anomalies trouvées : %2
</translation>
    </message>
    <message>
        <source>time (UTC)</source>
        <comment>label of the time axis of a chart</comment>
        <translation>heure (UTC)</translation>
    </message>
    <message>
        <source>value %1</source>
        <comment>legend of a chart line; %1 is a number</comment>
        <translation>valeur %1</translation>
    </message>
    <message>
        <source>total %1</source>
        <comment>legend of a chart line; %1 is a number</comment>
        <translation>total %1</translation>
    </message>
    <message>
        <source>records: %1, from %2 to %3</source>
        <comment>chart subtitle; %1 is a number, %2 and %3 time stamps</comment>
        <translation>enregistrements : %1, du %2 au %3</translation>
    </message>
    <message>
        <source>Values of %1 in %2</source>
        <comment>chart title; %1 is a file name, %2 a store name</comment>
        <translation>Valeurs de %1 dans %2</translation>
    </message>
    <message>
        <source>Running totals of %1</source>
        <comment>chart title; %1 is a store name</comment>
        <translation>Totaux cumulés de %1</translation>
    </message>
    <message>
        <source>Unable to write the chart %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Impossible d&apos;écrire le graphique %1 : %2</translation>
    </message>
    <message>
        <source>Error: %1 goes with --repair
</source>
        <comment>%1 is an option as written on the command line</comment>
        <translation>Erreur : %1 ne s&apos;emploie qu&apos;avec --repair
</translation>
    </message>
    <message>
        <source>held by process %1 on this host, which is running (%2 s old)</source>
        <comment>follows &apos;lock file NAME&apos;; %1 is a process id, %2 a number of seconds</comment>
        <translation>tenu par le processus %1 sur cet hôte, qui est en cours (âgé de %2 s)</translation>
    </message>
    <message>
        <source>left by process %1 on this host, which has ended (%2 s old)</source>
        <comment>follows &apos;lock file NAME&apos;; %1 is a process id, %2 a number of seconds</comment>
        <translation>laissé par le processus %1 sur cet hôte, qui s&apos;est terminé (âgé de %2 s)</translation>
    </message>
    <message>
        <source>held by process %1 on host %2, which cannot be checked from here (%3 s old)</source>
        <comment>follows &apos;lock file NAME&apos;; %1 is a process id, %2 a host name, %3 a number of seconds</comment>
        <translation>tenu par le processus %1 sur l&apos;hôte %2, qui ne peut pas être vérifié d&apos;ici (âgé de %3 s)</translation>
    </message>
    <message>
        <source>without a holder record, so its holder cannot be checked (%1 s old)</source>
        <comment>follows &apos;lock file NAME&apos;; %1 is a number of seconds</comment>
        <translation>sans fiche de détenteur, son détenteur ne peut donc pas être vérifié (âgé de %1 s)</translation>
    </message>
    <message>
        <source>Not repaired: lock file %1 is %2; --repair --wait waits for it</source>
        <comment>%1 is a file name; %2 describes the lock&apos;s holder</comment>
        <translation>Non réparé : le fichier de verrou %1 est %2 ; --repair --wait l&apos;attend</translation>
    </message>
    <message>
        <source>Lock file %1 is %2
</source>
        <comment>%1 is a file name; %2 describes the lock&apos;s holder</comment>
        <translation>Le fichier de verrou %1 est %2
</translation>
    </message>
    <message>
        <source>Warning: lock file %1 is %2
</source>
        <comment>%1 is a file name; %2 describes the lock&apos;s holder</comment>
        <translation>Avertissement : le fichier de verrou %1 est %2
</translation>
    </message>
    <message>
        <source>Recomputed the running totals of %1 (records changed: %2)
</source>
        <comment>%1 is a file name, %2 a number</comment>
        <translation>Totaux cumulés de %1 recalculés (enregistrements modifiés : %2)
</translation>
    </message>
    <message>
        <source>Still wrong (--recompute-totals rewrites it): %1
</source>
        <comment>%1 describes a fault of the store; do not translate --recompute-totals</comment>
        <translation>Toujours incorrect (--recompute-totals le réécrit) : %1
</translation>
    </message>
    <message>
        <source>Warning: the last record (offset %1) is not indexed yet: the lock&apos;s holder is adding it
</source>
        <comment>%1 is a byte offset</comment>
        <translation>Avertissement : le dernier enregistrement (position %1) n&apos;est pas encore indexé : le détenteur du verrou est en train de l&apos;ajouter
</translation>
    </message>
    <message>
        <source>Unable to read the names list %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Impossible de lire la liste de noms %1 : %2</translation>
    </message>
    <message>
        <source>Warning: the names catalogue %1 cannot be read (%2); keys are shown instead of names
</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Attention : le catalogue de noms %1 ne peut pas être lu (%2) ; les clés sont montrées à la place des noms
</translation>
    </message>
    <message>
        <source>No records of file %1 (key %2) in store %3</source>
        <comment>%1 is a file name, %2 a file key, %3 a store name</comment>
        <translation>Aucun enregistrement du fichier %1 (clé %2) dans le stockage %3</translation>
    </message>
    <message>
        <source>  did you mean %1?
</source>
        <comment>%1 is a file name</comment>
        <translation>  vouliez-vous dire %1 ?
</translation>
    </message>
    <message>
        <source>Unable to write %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Impossible d&apos;écrire %1 : %2</translation>
    </message>
    <message>
        <source>Names catalogue %1: lines added: %2
</source>
        <comment>%1 is a file name, %2 a number</comment>
        <translation>Catalogue de noms %1 : lignes ajoutées : %2
</translation>
    </message>
    <message>
        <source>Error: %1 takes a date (2026-12-12), a date-time (2026-12-12T13:34:19Z, 2026-12-12T14:34:19+01:00), seconds since 1970 (@1797082459) or a time relative to now (now, now-7d, -36h, 2w), not &apos;%2&apos;
</source>
        <comment>%1 is an option name; %2 what the user gave; keep the time forms as they are</comment>
        <translation>Erreur : %1 attend une date (2026-12-12), une date et heure (2026-12-12T13:34:19Z, 2026-12-12T14:34:19+01:00), des secondes depuis 1970 (@1797082459) ou un moment relatif à maintenant (now, now-7d, -36h, 2w), pas &apos;%2&apos;
</translation>
    </message>
    <message>
        <source>Error: %1
</source>
        <comment>%1 is a description of a wrong command line</comment>
        <translation>Erreur : %1
</translation>
    </message>
    <message>
        <source>Error: %1 does not take a bare number such as &apos;%2&apos;: write seconds since 1970 as @%2, a date as %3, a time ago as 7d
</source>
        <comment>%1 is an option name; %2 what the user gave; %3 a date; keep @%2 and 7d as they are</comment>
        <translation>Erreur : %1 n&apos;accepte pas un nombre seul comme &apos;%2&apos; : écrivez des secondes depuis 1970 sous la forme @%2, une date sous la forme %3, une durée écoulée sous la forme 7d
</translation>
    </message>
    <message>
        <source>local time</source>
        <comment>label of the time axis of a chart</comment>
        <translation>heure locale</translation>
    </message>
    <message>
        <source>Error: %1 takes labels separated by commas: %2
</source>
        <comment>%1 is an option name; %2 what is wrong</comment>
        <translation>Erreur : %1 attend des étiquettes séparées par des virgules : %2
</translation>
    </message>
    <message>
        <source>Error: %1 takes a period (1h, 6h, 1d, 1w, 1mo), not &apos;%2&apos;
</source>
        <comment>%1 is an option name; %2 what the user gave; keep the periods as they are</comment>
        <translation>Erreur : %1 attend une période (1h, 6h, 1d, 1w, 1mo), pas &apos;%2&apos;
</translation>
    </message>
    <message>
        <source>Error: %1 takes file, not &apos;%2&apos;
</source>
        <comment>%1 is an option name; %2 what the user gave; keep file</comment>
        <translation>Erreur : %1 attend file, pas &apos;%2&apos;
</translation>
    </message>
    <message>
        <source>Error: %1 takes a number of files from 1, not &apos;%2&apos;
</source>
        <comment>%1 is an option name; %2 what the user gave</comment>
        <translation>Erreur : %1 attend un nombre de fichiers à partir de 1, pas &apos;%2&apos;
</translation>
    </message>
    <message>
        <source>Error: %1 goes with --by=file
</source>
        <comment>%1 is an option as written on the command line; do not translate --by=file</comment>
        <translation>Erreur : %1 va avec --by=file
</translation>
    </message>
    <message>
        <source>periods: %1, from %2 to %3</source>
        <comment>chart subtitle; %1 is a number, %2 and %3 time stamps</comment>
        <translation>périodes : %1, du %2 au %3</translation>
    </message>
    <message>
        <source>Means per %1 of %2 in %3</source>
        <comment>chart title; %1 is a period (1d, 1w...), %2 a file name, %3 a store name</comment>
        <translation>Moyennes par %1 de %2 dans %3</translation>
    </message>
    <message>
        <source>Means per %1 of %2</source>
        <comment>chart title; %1 is a period (1d, 1w...), %2 a store name</comment>
        <translation>Moyennes par %1 de %2</translation>
    </message>
    <message>
        <source>a label is empty</source>
        <translation>une étiquette est vide</translation>
    </message>
    <message>
        <source>a label is longer than %1 bytes</source>
        <comment>%1 is a number</comment>
        <translation>une étiquette dépasse %1 octets</translation>
    </message>
    <message>
        <source>a label holds a control character</source>
        <translation>une étiquette contient un caractère de contrôle</translation>
    </message>
    <message>
        <source>a label is not UTF-8 text</source>
        <translation>une étiquette n&apos;est pas un texte UTF-8</translation>
    </message>
    <message>
        <source>%1 labels for %2 values</source>
        <comment>%1 and %2 are numbers; more labels than values</comment>
        <translation>%1 étiquettes pour %2 valeurs</translation>
    </message>
    <message>
        <source>the name &apos;%1&apos; is given twice</source>
        <comment>%1 is a label</comment>
        <translation>le nom &apos;%1&apos; est donné deux fois</translation>
    </message>
    <message>
        <source>the file is too large</source>
        <translation>le fichier est trop grand</translation>
    </message>
    <message>
        <source>the last line is not whole</source>
        <translation>la dernière ligne n&apos;est pas entière</translation>
    </message>
    <message>
        <source>Warning: labels file %1 left out: %2
</source>
        <comment>%1 is a file name; %2 says why</comment>
        <translation>Avertissement : fichier d&apos;étiquettes %1 ignoré : %2
</translation>
    </message>
    <message>
        <source>Labels file %1 removed
</source>
        <comment>%1 is a file name</comment>
        <translation>Fichier d&apos;étiquettes %1 retiré
</translation>
    </message>
    <message>
        <source>Labels file %1 written: %2
</source>
        <comment>%1 is a file name; %2 the labels, separated by commas</comment>
        <translation>Fichier d&apos;étiquettes %1 écrit : %2
</translation>
    </message>
    <message>
        <source>Error: %1 takes positions of values from 1 to 9999, each once, separated by commas (1,3), not &apos;%2&apos;
</source>
        <comment>%1 is an option name; %2 what the user gave</comment>
        <translation>Erreur : %1 prend des positions de valeurs de 1 à 9999, chacune une fois, séparées par des virgules (1,3), pas « %2 »
</translation>
    </message>
    <message>
        <source>Error: %1 takes a width and a height in pixels, from 200x150 to 10000x10000, not &apos;%2&apos;
</source>
        <comment>%1 is an option name; %2 what the user gave; keep 200x150 as it is</comment>
        <translation>Erreur : %1 prend une largeur et une hauteur en pixels, de 200x150 à 10000x10000, pas « %2 »
</translation>
    </message>
    <message>
        <source>Error: %1 goes with --svg
</source>
        <comment>%1 is an option as written on the command line</comment>
        <translation>Erreur : %1 va avec --svg
</translation>
    </message>
    <message>
        <source>last %1, min %2, max %3, mean %4</source>
        <comment>legend of a chart line; numbers</comment>
        <translation>dernière %1, min %2, max %3, moyenne %4</translation>
    </message>
    <message>
        <source>The chart cannot show value %1: store %2 has %3 values</source>
        <comment>%1 and %3 are numbers; %2 is a store name</comment>
        <translation>Le graphique ne peut pas montrer la valeur %1 : le stockage %2 a %3 valeurs</translation>
    </message>
    <message>
        <source>%1 more values not shown: pick them with --values</source>
        <comment>under a chart; %1 is a number; do not translate --values</comment>
        <translation>%1 valeurs de plus non montrées : choisissez-les avec --values</translation>
    </message>
    <message>
        <source>No records to chart</source>
        <comment>shown in place of an empty chart</comment>
        <translation>Aucun enregistrement à montrer</translation>
    </message>
    <message>
        <source>No values to chart: the store&apos;s records hold none</source>
        <comment>shown in place of an empty chart</comment>
        <translation>Aucune valeur à montrer : les enregistrements du stockage n&apos;en ont aucune</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <comment>legend of a file&apos;s line; %1 is a file name, %2 a value&apos;s name</comment>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Values of the heaviest files in %1</source>
        <comment>chart title; %1 is a store name</comment>
        <translation>Valeurs des fichiers les plus lourds de %1</translation>
    </message>
    <message>
        <source>a quoted field is not closed</source>
        <translation>un champ entre guillemets n&apos;est pas fermé</translation>
    </message>
    <message>
        <source>text follows a quoted field</source>
        <translation>du texte suit un champ entre guillemets</translation>
    </message>
    <message>
        <source>a field holds a quote or carriage return without quotes</source>
        <translation>un champ contient un guillemet ou un retour chariot sans guillemets</translation>
    </message>
    <message>
        <source>the line does not end with a line feed</source>
        <translation>la ligne ne se termine pas par un saut de ligne</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <comment>%1 is a line number; %2 says what is wrong</comment>
        <translation>ligne %1 : %2</translation>
    </message>
    <message>
        <source>not the header of vlm_dump --csv records (time,key,name,value1,total1,...)</source>
        <comment>keep the header as it is</comment>
        <translation>pas l&apos;en-tête d&apos;enregistrements de vlm_dump --csv (time,key,name,value1,total1,...)</translation>
    </message>
    <message>
        <source>the values are not named by labels: %1</source>
        <comment>%1 says what is wrong</comment>
        <translation>les valeurs ne sont pas nommées par des étiquettes : %1</translation>
    </message>
    <message>
        <source>%1 fields where the header has %2</source>
        <comment>%1 and %2 are numbers</comment>
        <translation>%1 champs là où l&apos;en-tête en a %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a time stamp such as 2026-12-12T13:34:19Z</source>
        <comment>%1 what the file holds; keep the time as it is</comment>
        <translation>« %1 » n&apos;est pas un horodatage tel que 2026-12-12T13:34:19Z</translation>
    </message>
    <message>
        <source>the time 1970-01-01T00:00:00Z cannot be stored</source>
        <comment>keep the time as it is</comment>
        <translation>l&apos;heure 1970-01-01T00:00:00Z ne peut pas être stockée</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a file key such as 0x56505294</source>
        <comment>%1 what the file holds</comment>
        <translation>« %1 » n&apos;est pas une clé de fichier telle que 0x56505294</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a 32-bit integer</source>
        <comment>%1 what the file holds</comment>
        <translation>« %1 » n&apos;est pas un entier de 32 bits</translation>
    </message>
    <message>
        <source>%1 cannot carry %2; nothing written</source>
        <comment>%1 is an option (--influx or --openmetrics); %2 says what</comment>
        <translation>%1 ne peut pas porter %2 ; rien n&apos;est écrit</translation>
    </message>
    <message>
        <source>the user name %1, which is not UTF-8</source>
        <comment>%1 is a user name</comment>
        <translation>le nom d&apos;utilisateur %1, qui n&apos;est pas en UTF-8</translation>
    </message>
    <message>
        <source>the metric %1 as a measurement</source>
        <comment>%1 is a metric name</comment>
        <translation>la métrique %1 comme mesure (measurement)</translation>
    </message>
    <message>
        <source>the user name &apos;%1&apos; as a tag</source>
        <comment>%1 is a user name</comment>
        <translation>le nom d&apos;utilisateur « %1 » comme tag</translation>
    </message>
    <message>
        <source>the label %1 as a field name; name the values with --labels</source>
        <comment>%1 is a label; do not translate --labels</comment>
        <translation>l&apos;étiquette %1 comme nom de champ ; nommez les valeurs avec --labels</translation>
    </message>
    <message>
        <source>the standard input</source>
        <translation>l&apos;entrée standard</translation>
    </message>
    <message>
        <source>Unable to import %1, %2; nothing written</source>
        <comment>%1 is a file name; %2 says what is wrong</comment>
        <translation>Impossible d&apos;importer %1, %2 ; rien n&apos;est écrit</translation>
    </message>
    <message>
        <source>it holds no records</source>
        <translation>il ne contient aucun enregistrement</translation>
    </message>
    <message>
        <source>its records hold %1 values, not the %2 of -count</source>
        <comment>%1 and %2 are numbers; do not translate -count</comment>
        <translation>ses enregistrements ont %1 valeurs, pas les %2 de -count</translation>
    </message>
    <message>
        <source>the store %1 exists already (%2)</source>
        <comment>%1 is a store name, %2 a file name</comment>
        <translation>le stockage %1 existe déjà (%2)</translation>
    </message>
    <message>
        <source>Import of %1 stopped at line %2: the store %3 is removed</source>
        <comment>%1 is a file name, %2 a line number, %3 a store name</comment>
        <translation>Import de %1 arrêté à la ligne %2 : le stockage %3 est supprimé</translation>
    </message>
    <message>
        <source>Warning: records of %1 whose totals differ from the running totals of its values: %2 (the first at line %3); the store holds the running totals
</source>
        <comment>%1 is a file name; %2 a number; %3 a line number</comment>
        <translation>Avertissement : enregistrements de %1 dont les totaux diffèrent des totaux cumulés de ses valeurs : %2 (le premier à la ligne %3) ; le stockage contient les totaux cumulés
</translation>
    </message>
    <message>
        <source>Records imported into %1: %2
</source>
        <comment>%1 is a store name, %2 a number</comment>
        <translation>Enregistrements importés dans %1 : %2
</translation>
    </message>
    <message>
        <source>the store of metric %1 and user %2 would lie outside OBRAN_VLM_ROOT</source>
        <comment>%1 is a metric, %2 a user name; do not translate OBRAN_VLM_ROOT</comment>
        <translation>le stockage de la métrique %1 et de l&apos;utilisateur %2 serait hors de OBRAN_VLM_ROOT</translation>
    </message>
    <message>
        <source>a store of no values: a point needs a field</source>
        <translation>un stockage sans valeurs : un point a besoin d&apos;un champ</translation>
    </message>
    <message>
        <source>held by process %1 on host %2 of this machine&apos;s kernel (a container), which is running (%3 s old)</source>
        <comment>follows &apos;lock file NAME&apos;; %1 is a process id, %2 a host name, %3 a number of seconds</comment>
        <translation>tenu par le processus %1 sur l&apos;hôte %2 du noyau de cette machine (un conteneur), qui est en cours (âgé de %3 s)</translation>
    </message>
    <message>
        <source>left by process %1 on host %2 of this machine&apos;s kernel (a container), which has ended (%3 s old)</source>
        <comment>follows &apos;lock file NAME&apos;; %1 is a process id, %2 a host name, %3 a number of seconds</comment>
        <translation>laissé par le processus %1 sur l&apos;hôte %2 du noyau de cette machine (un conteneur), qui s&apos;est terminé (âgé de %3 s)</translation>
    </message>
    <message>
        <source>held by process %1 on host %2, without a boot id on one side, so whether it runs cannot be checked (%3 s old)</source>
        <comment>follows &apos;lock file NAME&apos;; %1 is a process id, %2 a host name, %3 a number of seconds</comment>
        <translation>tenu par le processus %1 sur l&apos;hôte %2, sans identifiant de démarrage d&apos;un côté, donc on ne peut pas vérifier s&apos;il est en cours (âgé de %3 s)</translation>
    </message>
    <message>
        <source>not readable by this user (%1), so its holder cannot be checked (%2 s old)</source>
        <comment>follows &apos;lock file NAME&apos;; %1 is a system message, %2 a number of seconds</comment>
        <translation>illisible pour cet utilisateur (%1), donc son détenteur ne peut donc pas être vérifié (âgé de %2 s)</translation>
    </message>
    <message>
        <source>The index file %1 is out of step with the DataBase file (keys: %2): the latest records shown were read from the DataBase file; run vlm_dump --check</source>
        <comment>%1 is a file name, %2 a number; do not translate vlm_dump --check</comment>
        <translation>Le fichier d&apos;index %1 est en décalage avec le fichier DataBase (clés : %2) : les derniers enregistrements affichés ont été lus dans le fichier DataBase ; lancez vlm_dump --check</translation>
    </message>
    <message>
        <source>Breaking lock file %1 (owner %2): it is %3
</source>
        <comment>%1 is a file name, %2 a user name; %3 describes the lock&apos;s holder</comment>
        <translation>Suppression forcée du fichier de verrou %1 (propriétaire %2) : il est %3
</translation>
    </message>
    <message>
        <source>Not broken: lock file %1 is %2; a lock is broken only when no process holds it and it is at least %3 s old</source>
        <comment>%1 is a file name; %2 describes the lock&apos;s holder; %3 is a number of seconds</comment>
        <translation>Non forcé : le fichier de verrou %1 est %2 ; un verrou n&apos;est forcé que si aucun processus ne le tient et qu&apos;il a au moins %3 s</translation>
    </message>
    <message>
        <source>Lock file %1 is %2: every add waits for it; vlm_dump --repair --break-lock removes it
</source>
        <comment>%1 is a file name; %2 describes the lock&apos;s holder; do not translate vlm_dump --repair --break-lock</comment>
        <translation>Le fichier de verrou %1 est %2 : chaque ajout l&apos;attend ; vlm_dump --repair --break-lock le supprime
</translation>
    </message>
    <message>
        <source>Removed the temporary file %1, left by a run that has ended
</source>
        <comment>%1 is a file name</comment>
        <translation>Fichier temporaire %1 supprimé, laissé par une exécution terminée
</translation>
    </message>
    <message>
        <source>a field holds a NUL byte</source>
        <translation>un champ contient un octet NUL</translation>
    </message>
    <message>
        <source>the store %1 is being written by another run (%2)</source>
        <comment>%1 is a store name, %2 the lock file&apos;s name</comment>
        <translation>le stockage %1 est en cours d&apos;écriture par une autre exécution (%2)</translation>
    </message>
    <message>
        <source>(shared key)</source>
        <comment>after the names of a file key that several file names share, in the per-file summary and the chart&apos;s legend</comment>
        <translation>(clé partagée)</translation>
    </message>
    <message>
        <source>Note: file %1 shares its key %2 with %3: their records cannot be told apart
</source>
        <comment>%1 is a file name, %2 a file key, %3 file names joined by |</comment>
        <translation>Remarque : le fichier %1 partage sa clé %2 avec %3 : leurs enregistrements ne peuvent pas être distingués
</translation>
    </message>
    <message>
        <source>Warning: file key %1 is shared by %2
</source>
        <comment>%1 is a file key, %2 file names joined by |</comment>
        <translation>Avertissement : la clé de fichier %1 est partagée par %2
</translation>
    </message>
    <message>
        <source>shared with %1
</source>
        <comment>%1 is a file name</comment>
        <translation>partagée avec %1
</translation>
    </message>
    <message>
        <source>Warning: records left out of the %1 text: %2 (the first at %3), each beyond the %4th record of its file in one second, which has no millisecond left for it
</source>
        <comment>%1 is OpenMetrics or InfluxDB; %2 a number; %3 a time stamp; %4 is 1000</comment>
        <translation>Avertissement : enregistrements omis du texte %1 : %2 (le premier à %3), chacun au-delà du %4e enregistrement de son fichier dans une même seconde, qui n&apos;a plus de milliseconde pour lui
</translation>
    </message>
    <message>
        <source>Warning: records in the same second as an earlier record of their file: %1 (the first at %2); with second precision InfluxDB keeps only the last point of a file and second: give --precision=ms, and precision=ms to the write, to keep them all
</source>
        <comment>%1 is a number, %2 a time stamp; do not translate --precision=ms and precision=ms</comment>
        <translation>Avertissement : enregistrements dans la même seconde qu&apos;un enregistrement antérieur de leur fichier : %1 (le premier à %2) ; à la seconde près, InfluxDB ne garde que le dernier point d&apos;un fichier et d&apos;une seconde : donnez --precision=ms, et precision=ms à l&apos;écriture, pour les garder tous
</translation>
    </message>
    <message>
        <source>Error: %1 takes s, ms, us or ns, not &apos;%2&apos;
</source>
        <comment>%1 is an option name; %2 what the user gave; keep the units s, ms, us and ns</comment>
        <translation>Erreur : %1 prend s, ms, us ou ns, pas « %2 »
</translation>
    </message>
    <message>
        <source>Error: %1 goes with --influx
</source>
        <comment>%1 is an option as written on the command line; do not translate --influx</comment>
        <translation>Erreur : %1 va avec --influx
</translation>
    </message>
    <message>
        <source>%1 refused %2 points (HTTP %3): %4; the first bad point: %5</source>
        <comment>%1 is a URL, %2 a number, %3 an HTTP status, %4 the engine&apos;s own message (not translated), %5 a point as the engine shows it</comment>
        <translation>%1 a refusé %2 points (HTTP %3) : %4 ; le premier point refusé : %5</translation>
    </message>
    <message>
        <source>%1 refused %2 points (HTTP %3): %4</source>
        <comment>%1 is a URL, %2 a number, %3 an HTTP status, %4 the engine&apos;s own message (not translated)</comment>
        <translation>%1 a refusé %2 points (HTTP %3) : %4</translation>
    </message>
    <message>
        <source>%1 refused %2 points (HTTP %3) without saying why</source>
        <comment>%1 is a URL, %2 a number, %3 an HTTP status</comment>
        <translation>%1 a refusé %2 points (HTTP %3) sans dire pourquoi</translation>
    </message>
    <message>
        <source>%1 found %2 points too many for one request (HTTP 413)</source>
        <comment>%1 is a URL, %2 a number</comment>
        <translation>%1 a trouvé %2 points trop nombreux pour une requête (HTTP 413)</translation>
    </message>
    <message>
        <source>%1 failed to take %2 points at each of %3 tries (HTTP %4): %5</source>
        <comment>%1 is a URL, %2 and %3 numbers, %4 an HTTP status, %5 the engine&apos;s own message (not translated)</comment>
        <translation>%1 n&apos;a pas pris %2 points à chacun des %3 essais (HTTP %4) : %5</translation>
    </message>
    <message>
        <source>%1 could not be reached at each of %2 tries: %3</source>
        <comment>%1 is a URL, %2 a number of tries, %3 why: one of the texts &apos;no connection&apos;, &apos;no answer within the time allowed&apos;, &apos;the answer was cut short&apos; (translated), or libcurl&apos;s own text</comment>
        <translation>%1 n&apos;a pas pu être joint à chacun des %2 essais : %3</translation>
    </message>
    <message>
        <source>no connection</source>
        <comment>why an engine could not be reached</comment>
        <translation>pas de connexion</translation>
    </message>
    <message>
        <source>no answer within the time allowed</source>
        <comment>why an engine could not be reached</comment>
        <translation>pas de réponse dans le temps imparti</translation>
    </message>
    <message>
        <source>the answer was cut short</source>
        <comment>why an engine could not be reached</comment>
        <translation>la réponse a été tronquée</translation>
    </message>
    <message>
        <source>%1 is left as it was</source>
        <comment>%1 is a file name</comment>
        <translation>%1 est laissé tel quel</translation>
    </message>
    <message>
        <source>Error: %1 goes with --latest --openmetrics
</source>
        <comment>%1 is an option as written on the command line; do not translate --latest --openmetrics</comment>
        <translation>Erreur : %1 va avec --latest --openmetrics
</translation>
    </message>
    <message>
        <source>Unable to write %1: %2 (the file there, if any, is left as it was)</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Impossible d&apos;écrire %1 : %2 (le fichier en place, s&apos;il y en a un, est laissé tel quel)</translation>
    </message>
    <message>
        <source>Error: %1 takes prometheus or influxdb, not &apos;%2&apos;
</source>
        <comment>%1 is an option name; %2 what the user gave; keep the words prometheus and influxdb</comment>
        <translation>Erreur : %1 prend prometheus ou influxdb, pas « %2 »
</translation>
    </message>
    <message>
        <source>Error: %1 takes a number of points from 1 to 100000, not &apos;%2&apos;
</source>
        <comment>%1 is an option name; %2 what the user gave</comment>
        <translation>Erreur : %1 prend un nombre de points de 1 à 100000, pas « %2 »
</translation>
    </message>
    <message>
        <source>Error: %1 goes with --ship
</source>
        <comment>%1 is an option as written on the command line; do not translate --ship</comment>
        <translation>Erreur : %1 va avec --ship
</translation>
    </message>
    <message>
        <source>Error: %1 needs --to=prometheus or --to=influxdb
</source>
        <comment>%1 is an option as written on the command line; do not translate --to=prometheus and --to=influxdb</comment>
        <translation>Erreur : %1 demande --to=prometheus ou --to=influxdb
</translation>
    </message>
    <message>
        <source>it belongs to another destination</source>
        <comment>why a --ship cursor is not followed</comment>
        <translation>il appartient à une autre destination</translation>
    </message>
    <message>
        <source>it is damaged</source>
        <comment>why a --ship cursor is not followed</comment>
        <translation>il est endommagé</translation>
    </message>
    <message>
        <source>the database is another file now</source>
        <comment>why a --ship cursor is not followed</comment>
        <translation>la base de données est maintenant un autre fichier</translation>
    </message>
    <message>
        <source>the database is shorter than the cursor&apos;s position</source>
        <comment>why a --ship cursor is not followed</comment>
        <translation>la base de données est plus courte que la position du curseur</translation>
    </message>
    <message>
        <source>the database&apos;s first record is another one</source>
        <comment>why a --ship cursor is not followed</comment>
        <translation>le premier enregistrement de la base de données en est un autre</translation>
    </message>
    <message>
        <source>Error: --ship takes an http:// or https:// URL without a user name or password (for InfluxDB: no precision but ms), not &apos;%1&apos;
</source>
        <comment>%1 is what the user gave; do not translate --ship, http://, https:// and ms</comment>
        <translation>Erreur : --ship prend une URL http:// ou https:// sans nom d&apos;utilisateur ni mot de passe (pour InfluxDB : pas d&apos;autre précision que ms), pas « %1 »
</translation>
    </message>
    <message>
        <source>Error: %1 cannot carry the metric, the user or the value labels of %2; nothing shipped
</source>
        <comment>%1 is Prometheus or InfluxDB; %2 a store&apos;s name</comment>
        <translation>Erreur : %1 ne peut pas porter la métrique, l&apos;utilisateur ou les étiquettes de valeurs de %2 ; rien n&apos;a été envoyé
</translation>
    </message>
    <message>
        <source>Error: cannot read %1: %2
</source>
        <comment>%1 is a file name; %2 the system&apos;s reason</comment>
        <translation>Erreur : impossible de lire %1 : %2
</translation>
    </message>
    <message>
        <source>Error: cannot create the directory %1: %2
</source>
        <comment>%1 is a directory name; %2 the system&apos;s reason</comment>
        <translation>Erreur : impossible de créer le répertoire %1 : %2
</translation>
    </message>
    <message>
        <source>Notice: the cursor %1 is not followed: %2; shipping to %3 starts over from the first record
</source>
        <comment>%1 is a file name; %2 says why; %3 a URL</comment>
        <translation>Remarque : le curseur %1 n&apos;est pas suivi : %2 ; l&apos;envoi vers %3 reprend depuis le premier enregistrement
</translation>
    </message>
    <message>
        <source>Nothing new to ship from %1 to %2
</source>
        <comment>%1 is a store&apos;s name; %2 a URL</comment>
        <translation>Rien de nouveau à envoyer de %1 vers %2
</translation>
    </message>
    <message>
        <source>Error: cannot write the cursor %1: %2
</source>
        <comment>%1 is a file name; %2 the system&apos;s reason</comment>
        <translation>Erreur : impossible d&apos;écrire le curseur %1 : %2
</translation>
    </message>
    <message>
        <source>Error: the records of %1 cannot be encoded for %2
</source>
        <comment>%1 is a store&apos;s name; %2 is Prometheus or InfluxDB</comment>
        <translation>Erreur : les enregistrements de %1 ne peuvent pas être codés pour %2
</translation>
    </message>
    <message>
        <source>Error: %1; %2 records shipped in this run, the rest is left for the next one
</source>
        <comment>%1 says what the engine answered; %2 a number</comment>
        <translation>Erreur : %1 ; %2 enregistrements envoyés pendant cette exécution, le reste est laissé à la suivante
</translation>
    </message>
    <message>
        <source>Warning: records not shipped: %1 (the first at %2), each beyond the %3th record of its file in one second, which has no millisecond left for it
</source>
        <comment>%1 is a number; %2 a time stamp; %3 is 1000</comment>
        <translation>Avertissement : enregistrements non envoyés : %1 (le premier à %2), chacun au-delà du %3e enregistrement de son fichier dans une même seconde, qui n&apos;a plus de milliseconde pour lui
</translation>
    </message>
    <message>
        <source>Warning: records not shipped to Prometheus: %1 (the first at %2), each older than an earlier record of its file, which Prometheus refuses as out of order
</source>
        <comment>%1 is a number; %2 a time stamp</comment>
        <translation>Avertissement : enregistrements non envoyés à Prometheus : %1 (le premier à %2), chacun plus ancien qu&apos;un enregistrement antérieur de son fichier, ce que Prometheus refuse comme hors d&apos;ordre
</translation>
    </message>
    <message>
        <source>Notice: %1 records were sent before and are held by Prometheus already (it refused them again as older than the last samples of their series)
</source>
        <comment>%1 is a number</comment>
        <translation>Remarque : %1 enregistrements ont été envoyés auparavant et Prometheus les détient déjà (il les a refusés à nouveau comme plus anciens que les derniers échantillons de leurs séries)
</translation>
    </message>
    <message>
        <source>Shipped %1 records (%2 points) of %3 to %4 in %5 requests
</source>
        <comment>%1, %2 and %5 are numbers; %3 a store&apos;s name; %4 a URL</comment>
        <translation>%1 enregistrements (%2 points) de %3 envoyés vers %4 en %5 requêtes
</translation>
    </message>
    <message>
        <source>Error: %1 takes a number of seconds from 1 to 3600, not &apos;%2&apos;
</source>
        <comment>%1 is an option name; %2 what the user gave</comment>
        <translation>Erreur : %1 prend un nombre de secondes de 1 à 3600, pas « %2 »
</translation>
    </message>
    <message>
        <source>Error: %1 goes with -metric=METRIC_ID; --ship without a store ships every store of OBRAN_VLM_ROOT
</source>
        <comment>%1 is an option as written on the command line; do not translate -metric=METRIC_ID, --ship and OBRAN_VLM_ROOT</comment>
        <translation>Erreur : %1 va avec -metric=METRIC_ID ; --ship sans stockage envoie chaque stockage de OBRAN_VLM_ROOT
</translation>
    </message>
    <message>
        <source>Nothing to ship: no store in %1
</source>
        <comment>%1 is a directory name</comment>
        <translation>Rien à envoyer : aucun stockage dans %1
</translation>
    </message>
    <message>
        <source>Error: %1 could not be reached; the %2 stores after %3 are left for the next run
</source>
        <comment>%1 is a URL; %2 a number; %3 a store&apos;s name</comment>
        <translation>Erreur : %1 n&apos;a pas pu être joint ; les %2 stockages après %3 sont laissés pour la prochaine exécution
</translation>
    </message>
    <message>
        <source>Error: cannot run %1, which ships for vlm_dump --ship: %2
</source>
        <comment>%1 is a program&apos;s file name; %2 the system&apos;s reason; do not translate vlm_dump --ship</comment>
        <translation>Erreur : impossible de lancer %1, qui envoie pour vlm_dump --ship : %2
</translation>
    </message>
    <message>
        <source>build:%1 names no build of %2, which holds %3 (runs of records separated by more than %4 seconds)</source>
        <comment>%1 is a build number as given; %2 a store name; %3 a number of builds; %4 a number of seconds; keep build:%1</comment>
        <translation>build:%1 ne désigne aucun build de %2, qui en contient %3 (suites d&apos;enregistrements séparées de plus de %4 secondes)</translation>
    </message>
    <message>
        <source>before: median, tick at p90</source>
        <comment>chart legend of the earlier range&apos;s bars</comment>
        <translation>avant : médiane, trait au p90</translation>
    </message>
    <message>
        <source>after: median (red slower, green faster), tick at p90</source>
        <comment>chart legend of the later range&apos;s bars</comment>
        <translation>après : médiane (rouge plus lent, vert plus rapide), trait au p90</translation>
    </message>
    <message>
        <source>No file has records in both ranges</source>
        <comment>note drawn in place of a chart&apos;s rows</comment>
        <translation>Aucun fichier n&apos;a d&apos;enregistrement dans les deux intervalles</translation>
    </message>
    <message>
        <source>Most changed files of %1: before and after</source>
        <comment>chart title; %1 is a store name</comment>
        <translation>Fichiers les plus changés de %1 : avant et après</translation>
    </message>
    <message>
        <source>+%1 more</source>
        <comment>last line of a chart&apos;s legend; %1 is a number of lines not drawn</comment>
        <translation>+%1 de plus</translation>
    </message>
    <message>
        <source>Error: %1 %2 is later than %3 %4: no record lies between them
</source>
        <comment>%1 and %3 are options as written on the command line, %2 and %4 the times the user gave</comment>
        <translation>Erreur : %1 %2 est postérieur à %3 %4 : aucun enregistrement ne se trouve entre les deux
</translation>
    </message>
    <message>
        <source>Usage: vlm_dump -metric=METRIC_ID [-user=USER_NAME] [-count=N] [OPTION...]
       vlm_dump STORE.vlm|STORE.idx [OPTION...]
       vlm_dump --list [--csv|--json] [--local]
       vlm_dump --html=FILE [OPTION...]   (a report of every store)

Shows what a Velmora store under OBRAN_VLM_ROOT holds: by default every record,
oldest first, with its time stamp (UTC), file key, sub-values and running totals.
Options may be written with one dash or two, their values after &apos;=&apos; or as the
next argument (-metric=m or -metric m).

  -metric=METRIC_ID  the store&apos;s metric
  -user=USER_NAME    the store&apos;s user (default: OBRAN_VLM_USER, else the login name)
  -count=N           the store&apos;s number of sub-values, when the metric has several
  --list             every store under the root, with its records, keys, sizes and
                     lock holder (alive, gone or unknown)
  --latest           the latest record of each file key, from the index
  --file=NAME        only the records of the file NAME, keyed as vlm_add keys it
  --key-of=NAME      the file key of NAME; with a store: the other names of its
                     catalogue that share that key
  --names=FILE       name the keys of the file names listed in FILE, one a line
                     (- for the standard input), for keys that the store&apos;s
                     catalogue &lt;store&gt;.names leaves unnamed; with --repair: add
                     them to the catalogue
  --last=K           only the last K records
  --since=TIME       only records at or after TIME
  --until=TIME       only records at or before TIME (a date alone: up to its end)
  --csv              comma-separated values with a header line
  --json             one JSON array of objects
  --openmetrics      the records as OpenMetrics text with their time stamps, for
                     promtool tsdb create-blocks-from openmetrics (labels user,
                     file and value), ending with # EOF; with --latest: the
                     latest record of each file without time stamps, for
                     node_exporter&apos;s textfile collector
  --textfile=DIR     with --latest --openmetrics: write the text to
                     DIR/vlm_METRIC_USER.prom, replaced whole (written beside
                     it, then renamed), instead of the standard output
  --influx           the records as InfluxDB line protocol (tags user and file,
                     a field per value), time stamps in seconds
  --precision=UNIT   with --influx: the time stamps in s (default), ms, us or ns,
                     as the write&apos;s precision= must say; from ms on, records of
                     a file in one second are a millisecond apart
  --import=FILE      create the store, which must not exist, from FILE (- for
                     the standard input), a CSV file written by --csv: its
                     records through the store&apos;s writer, its names and labels
  --local            show times in the local time zone (TZ) with their offset,
                     as in 2026-03-29T03:00:00+02:00, instead of UTC
  --labels=A,B,...   name the values in every output (default: the labels
                     stored with --set-labels, else value1, value2...)
  --set-labels=A,B,...  store the labels beside the store, for later runs
                     (--set-labels= removes them)
  --every=PERIOD     per UTC period (with --local: local), for each value: count,
                     min, mean, max, last value and last total; PERIOD: Nh, Nd,
                     Nw (weeks from Monday) or Nmo (calendar months), N from 1
                     to 999
  --by=file          per file, for each value: count, min, mean, max, last
  --sort=KEY         with --by=file: heaviest first by the first value&apos;s max
                     (default), mean, last, or by count
  --top=N            with --by=file: only the first N files (with --svg: the
                     first 10 unless given, a line each)
  --svg=FILE         write a chart of the running totals to FILE (- for the
                     standard output; with --file=NAME: the values of NAME),
                     one panel per value with its own scale and a legend of its
                     last, lowest, highest and mean values
  --values=N,N...    with --svg: only the panels of these values (1 for the
                     first), in this order
  --title=TEXT       with --svg: the chart&apos;s title (with --html: the report&apos;s)
  --size=WxH         with --svg: the chart&apos;s width and height in pixels
                     (default 1000x600, from 200x150 to 10000x10000; taller
                     when its panels need it)
  --html=FILE        write a self-contained HTML report to FILE (- for the
                     standard output): the store&apos;s facts, its totals chart,
                     its heaviest files (--top, default 20; --sort) in a
                     sortable table with percentiles and sparklines, and
                     their chart; without a store: every store of the root
  --check            verify the store; exit status 1 when it is not sound, its
                     lock was left by a run that has ended, or its lock has no
                     holder record
  --repair           under the store&apos;s lock, cut a torn last record and rebuild
                     the index from the records; a lock left by a run that has
                     ended is taken over, any other lock refuses the repair
  --wait             with --repair: wait for a lock held by another run
  --break-lock       with --repair: remove a lock whose holder cannot be judged
                     (no holder record, another machine, no boot id) when no
                     process holds it and it is at least 10 s old
  --recompute-totals with --repair: also rewrite, in place, the running totals
                     that differ from a replay of the values (a total is a
                     recorded fact: without this option it is never changed)
  --help             this text
  --version          the version of vlm_dump

TIME is one of:
  2026-12-12                 a date, from 00:00 UTC
  2026-12-12T13:34:19Z       a date-time in UTC (seconds optional; without Z
                             or an offset it is UTC too)
  2026-12-12T14:34:19+01:00  a date-time with its offset from UTC (+01:00,
                             +0100 or +01)
  @1797082459                seconds since 1970-01-01 00:00 UTC
  now, now-7d, now+1h        now, or a duration before or after now
  -36h, 2w                   a duration before now: a duration alone means
                             that long ago
Durations are numbers with units, as in 1d12h: s, m or min, h, d, w. A number
alone (20261212, 1797082459) is refused: write a date with its dashes and
seconds with &apos;@&apos;.

Environment: KESTALDIR is the installation that holds the translations
(default: the directory above the one of vlm_dump); TZ is the time zone of
--local.

Exit status: 0 done, 1 store missing, unreadable or not sound, 2 wrong command line.
</source>
        <comment>Please do not translate option names, TIME forms and environment variable names</comment>
        <translation>Utilisation : vlm_dump -metric=METRIC_ID [-user=USER_NAME] [-count=N] [OPTION...]
              vlm_dump STORE.vlm|STORE.idx [OPTION...]
              vlm_dump --list [--csv|--json] [--local]
              vlm_dump --html=FILE [OPTION...]   (un rapport de chaque stockage)

Montre ce que contient un stockage Velmora sous OBRAN_VLM_ROOT : par défaut chaque
enregistrement, du plus ancien au plus récent, avec son horodatage (UTC), sa clé de
fichier, ses sous-valeurs et ses totaux cumulés.
Les options s&apos;écrivent avec un tiret ou deux, leur valeur après &apos;=&apos; ou comme
argument suivant (-metric=m ou -metric m).

  -metric=METRIC_ID  la métrique du stockage
  -user=USER_NAME    l&apos;utilisateur du stockage (par défaut : OBRAN_VLM_USER, sinon le
                     nom de connexion)
  -count=N           le nombre de sous-valeurs du stockage, quand la métrique en a plusieurs
  --list             chaque stockage sous la racine, avec ses enregistrements, clés, tailles
                     et le détenteur de son verrou (actif, disparu ou inconnu)
  --latest           le dernier enregistrement de chaque clé de fichier, d&apos;après l&apos;index
  --file=NAME        seulement les enregistrements du fichier NAME, avec la clé que
                     vlm_add lui donne
  --key-of=NAME      la clé de fichier de NAME ; avec un stockage : les autres noms
                     de son catalogue qui partagent cette clé
  --names=FILE       nomme les clés des noms de fichiers listés dans FILE, un par ligne
                     (- pour l&apos;entrée standard), pour les clés que le catalogue
                     &lt;store&gt;.names du stockage laisse sans nom ; avec --repair : les
                     ajoute au catalogue
  --last=K           seulement les K derniers enregistrements
  --since=TIME       seulement les enregistrements à partir de TIME
  --until=TIME       seulement les enregistrements jusqu&apos;à TIME (une date seule : jusqu&apos;à
                     sa fin)
  --csv              valeurs séparées par des virgules, avec une ligne d&apos;en-tête
  --json             un tableau JSON d&apos;objets
  --openmetrics      les enregistrements en texte OpenMetrics avec leurs horodatages,
                     pour promtool tsdb create-blocks-from openmetrics (étiquettes
                     user, file et value), terminé par # EOF ; avec --latest : le
                     dernier enregistrement de chaque fichier sans horodatage,
                     pour le collecteur textfile de node_exporter
  --textfile=DIR     avec --latest --openmetrics : écrit le texte dans
                     DIR/vlm_METRIC_USER.prom, remplacé en entier (écrit à côté,
                     puis renommé), au lieu de la sortie standard
  --influx           les enregistrements en protocole de ligne InfluxDB (tags user
                     et file, un champ par valeur), horodatages en secondes
  --precision=UNIT   avec --influx : les horodatages en s (par défaut), ms, us ou
                     ns, comme doit le dire le precision= de l&apos;écriture ; dès ms,
                     les enregistrements d&apos;un fichier dans une même seconde sont
                     à une milliseconde l&apos;un de l&apos;autre
  --import=FILE      crée le stockage, qui ne doit pas exister, à partir de FILE
                     (- pour l&apos;entrée standard), un fichier CSV écrit par --csv :
                     ses enregistrements par l&apos;écrivain du stockage, ses noms et
                     ses étiquettes
  --local            montre les heures dans le fuseau horaire local (TZ) avec leur
                     décalage, comme 2026-03-29T03:00:00+02:00, au lieu de l&apos;UTC
  --labels=A,B,...   nomme les valeurs dans chaque sortie (par défaut : les
                     étiquettes enregistrées par --set-labels, sinon value1, value2...)
  --set-labels=A,B,...  enregistre les étiquettes à côté du stockage, pour les
                     exécutions suivantes (--set-labels= les retire)
  --every=PERIOD     par période UTC (avec --local : locale), pour chaque valeur :
                     nombre, min, moyenne, max, dernière valeur et dernier total ;
                     PERIOD : Nh, Nd, Nw (semaines depuis le lundi) ou Nmo (mois
                     civils), N de 1 à 999
  --by=file          par fichier, pour chaque valeur : nombre, min, moyenne, max,
                     dernière valeur
  --sort=KEY         avec --by=file : les plus lourds d&apos;abord selon le max de la
                     première valeur (par défaut), mean, last, ou selon count
  --top=N            avec --by=file : seulement les N premiers fichiers (avec --svg :
                     les 10 premiers sauf indication, une ligne chacun)
  --svg=FILE         écrit dans FILE (- pour la sortie standard) un graphique des
                     totaux cumulés (avec --file=NAME : les valeurs de NAME), un
                     panneau par valeur avec sa propre échelle et une légende de
                     sa dernière valeur, sa plus basse, sa plus haute et sa moyenne
  --values=N,N...    avec --svg : seulement les panneaux de ces valeurs (1 pour la
                     première), dans cet ordre
  --title=TEXT       avec --svg : le titre du graphique (--html : du rapport)
  --size=WxH         avec --svg : la largeur et la hauteur du graphique en pixels
                     (1000x600 par défaut, de 200x150 à 10000x10000 ; plus haut
                     quand ses panneaux le demandent)
  --html=FILE        écrit dans FILE (- pour la sortie standard) un rapport HTML
                     autonome : les faits du stockage, son graphique des
                     totaux, ses fichiers les plus lourds (--top, 20 par
                     défaut ; --sort) dans un tableau triable avec centiles et
                     sparklines, et leur graphique ; sans stockage : chaque
                     stockage de la racine
  --check            vérifie le stockage ; code de sortie 1 s&apos;il n&apos;est pas sain ou
                     si son verrou a été laissé par une exécution terminée ou
                     n&apos;a pas de fiche de détenteur
  --repair           sous le verrou du stockage, coupe un dernier enregistrement déchiré
                     et reconstruit l&apos;index à partir des enregistrements ; un verrou
                     laissé par une exécution terminée est repris, tout autre verrou
                     fait refuser la réparation
  --wait             avec --repair : attend un verrou tenu par une autre exécution
  --break-lock       avec --repair : supprime un verrou dont le détenteur ne peut
                     être jugé (sans fiche de détenteur, autre machine, sans
                     identifiant de démarrage) si aucun processus ne le tient
                     et qu&apos;il a au moins 10 s
  --recompute-totals avec --repair : réécrit aussi, sur place, les totaux cumulés
                     qui diffèrent d&apos;un rejeu des valeurs (un total est un fait
                     enregistré : sans cette option, il n&apos;est jamais modifié)
  --help             ce texte
  --version          la version de vlm_dump

TIME est l&apos;une de ces formes :
  2026-12-12                 une date, à partir de 00:00 UTC
  2026-12-12T13:34:19Z       une date et heure en UTC (secondes facultatives ; sans Z
                             ni décalage, elle est aussi en UTC)
  2026-12-12T14:34:19+01:00  une date et heure avec son décalage par rapport à l&apos;UTC
                             (+01:00, +0100 ou +01)
  @1797082459                des secondes depuis 1970-01-01 00:00 UTC
  now, now-7d, now+1h        maintenant, ou une durée avant ou après maintenant
  -36h, 2w                   une durée avant maintenant : une durée seule signifie
                             il y a aussi longtemps
Une durée est faite de nombres avec leur unité, comme 1d12h : s, m ou min, h, d, w.
Un nombre seul (20261212, 1797082459) est refusé : écrivez une date avec ses tirets
et des secondes avec &apos;@&apos;.

Environnement : KESTALDIR est l&apos;installation qui contient les traductions
(par défaut : le répertoire au-dessus de celui de vlm_dump) ; TZ est le fuseau
horaire de --local.

Code de sortie : 0 fait, 1 stockage absent, illisible ou non sain, 2 ligne de commande
incorrecte.
</translation>
    </message>
    <message>
        <source>
Builds and what changed:
  --builds           the builds: runs of records separated by a quiet time
                     longer than --gap, each with its start, end, records and
                     files (distinct keys), numbered from the oldest
  --gap=DURATION     with --builds or a build as RANGE: the quiet time that
                     ends a build (default 10m)
  --before=RANGE     with --after=RANGE: per file and value, the count, median
  --after=RANGE      and p90 of each range and the change of the median,
                     slowest first, flagged slower or faster only beyond the
                     file&apos;s own noise; with --top=N: the first N; with --svg:
                     a chart of the most changed files (--top, default 10)
TIME may also be today or yesterday. With --local, dates and date-times
without a zone are local: 2026-12-12 is from local midnight. --since later
than --until is refused.
RANGE is TIME..TIME (either side may be left out: ..2026-12-07), or a build:
build:-1 the last, build:-2 the one before, build:1 the oldest.
</source>
        <comment>Please do not translate option names, TIME forms, RANGE forms and the words slower and faster</comment>
        <translation>
Builds et ce qui a changé :
  --builds           les builds : suites d&apos;enregistrements séparées par un calme
                     plus long que --gap, chacun avec son début, sa fin, ses
                     enregistrements et ses fichiers (clés distinctes),
                     numérotés depuis le plus ancien
  --gap=DURATION     avec --builds ou un build comme RANGE : le calme qui
                     termine un build (10m par défaut)
  --before=RANGE     avec --after=RANGE : par fichier et valeur, le nombre, la
  --after=RANGE      médiane et le p90 de chaque intervalle et le changement de
                     la médiane, le plus ralenti d&apos;abord, marqué slower ou
                     faster seulement au-delà du bruit propre du fichier ; avec
                     --top=N : les N premiers ; avec --svg : un graphique des
                     fichiers les plus changés (--top, 10 par défaut)
TIME peut aussi être today ou yesterday. Avec --local, les dates et les
dates-heures sans fuseau sont locales : 2026-12-12 part de minuit local. --since
postérieur à --until est refusé. RANGE est TIME..TIME (un côté peut être omis :
..2026-12-07), ou un build : build:-1 le dernier, build:-2 le précédent, build:1
le plus ancien.
</translation>
    </message>
    <message>
        <source>
Summaries (--every=PERIOD, --by=file) give, beside count, min, mean, max and
last, each value&apos;s median, p90 and p99 (exact: interpolated between the
closest ranks, as a spreadsheet&apos;s MEDIAN and PERCENTILE.INC) and sum (of the
records summarised); a period&apos;s total is the running total at its end, not a
sum. A per-file table leaves out the directory that all its files share and
names it once, above the header.
  --sort=STAT[:VALUE]  with --by=file: heaviest first by STAT (count, min,
                     mean, median, p90, p99, max, sum, last; default max) of
                     VALUE, a value&apos;s number from 1 or its label (default: the
                     first value), as in --sort=p90 or --sort=max:object
  --spark            with --by=file or --every, in a table: a sparkline column
                     per value; per file its values in store order in at most
                     16 marks, from its lowest to its highest; per period one
                     mark, the period&apos;s mean among those of all periods
</source>
        <comment>Please do not translate option names, STAT, VALUE, PERIOD, the words count, min, mean, median, p90, p99, max, sum and last, MEDIAN and PERCENTILE.INC</comment>
        <translation>
Les résumés (--every=PERIOD, --by=file) donnent, outre count, min, mean, max et
last, la médiane, le p90 et le p99 de chaque valeur (exacts : interpolés entre
les rangs les plus proches, comme MEDIAN et PERCENTILE.INC d&apos;un tableur) et la
somme (des enregistrements résumés) ; le total d&apos;une période est le total cumulé
à sa fin, pas une somme. Un tableau par fichier omet le répertoire que partagent
tous ses fichiers et le nomme une fois, au-dessus de l&apos;en-tête.
  --sort=STAT[:VALUE]  avec --by=file : le plus lourd d&apos;abord selon STAT (count,
                     min, mean, median, p90, p99, max, sum, last ; max par
                     défaut) de VALUE, le numéro d&apos;une valeur à partir de 1 ou
                     son libellé (par défaut la première valeur), comme
                     --sort=p90 ou --sort=max:object
  --spark            avec --by=file ou --every, dans un tableau : une colonne de
                     sparkline par valeur ; par fichier ses valeurs dans l&apos;ordre
                     du stockage en 16 marques au plus, de sa plus basse à sa
                     plus haute ; par période une marque, la moyenne de la
                     période parmi celles de toutes les périodes
</translation>
    </message>
    <message>
        <source>What changed</source>
        <translation>Ce qui a changé</translation>
    </message>
    <message>
        <source>Before: %1 records from %2 to %3. After: %4 records from %5 to %6.</source>
        <comment>%1 and %4 are numbers; %2, %3, %5 and %6 times</comment>
        <translation>Avant : %1 enregistrements du %2 au %3. Après : %4 enregistrements du %5 au %6.</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Enregistrements</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message>
        <source>First record</source>
        <translation>Premier enregistrement</translation>
    </message>
    <message>
        <source>Last record</source>
        <translation>Dernier enregistrement</translation>
    </message>
    <message>
        <source>Values</source>
        <translation>Valeurs</translation>
    </message>
    <message>
        <source>No record to show.</source>
        <translation>Aucun enregistrement à montrer.</translation>
    </message>
    <message>
        <source>Running totals</source>
        <translation>Totaux cumulés</translation>
    </message>
    <message>
        <source>Heaviest files</source>
        <translation>Fichiers les plus lourds</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Trend of %1</source>
        <comment>%1 is a value&apos;s name</comment>
        <translation>Tendance de %1</translation>
    </message>
    <message>
        <source>Values of the heaviest files</source>
        <translation>Valeurs des fichiers les plus lourds</translation>
    </message>
    <message>
        <source>Velmora report</source>
        <translation>Rapport Velmora</translation>
    </message>
    <message>
        <source>%1 stores</source>
        <comment>%1 is a number</comment>
        <translation>%1 stockages</translation>
    </message>
    <message>
        <source>Unable to write the report %1: %2</source>
        <comment>%1 is a file name; %2 the system&apos;s reason</comment>
        <translation>Impossible d&apos;écrire le rapport %1 : %2</translation>
    </message>
    <message>
        <source>Unable to read %1: %2</source>
        <comment>%1 is a file name; %2 the system&apos;s reason</comment>
        <translation>Impossible de lire %1 : %2</translation>
    </message>
    <message>
        <source>No store in %1</source>
        <comment>%1 is a directory name</comment>
        <translation>Aucun stockage dans %1</translation>
    </message>
    <message>
        <source>Error: --sort names value %1, but the store holds no values
</source>
        <comment>%1 is what the user gave; do not translate --sort</comment>
        <translation>Erreur : --sort nomme la valeur %1, mais le stockage ne contient aucune valeur
</translation>
    </message>
    <message>
        <source>Error: --sort names value %1, which the store does not have: give a number from 1 to %2 or one of %3
</source>
        <comment>%1 is what the user gave, %2 the number of values, %3 the value names joined by commas; do not translate --sort</comment>
        <translation>Erreur : --sort nomme la valeur %1, que le stockage n&apos;a pas : donnez un numéro de 1 à %2 ou l&apos;un de %3
</translation>
    </message>
    <message>
        <source>Error: %1 takes STAT or STAT:VALUE, STAT one of count, min, mean, median, p90, p99, max, sum, last, VALUE a value&apos;s number from 1 or its label, not &apos;%2&apos;
</source>
        <comment>%1 is an option name; %2 what the user gave; keep STAT, VALUE and the words count, min, mean, median, p90, p99, max, sum and last</comment>
        <translation>Erreur : %1 prend STAT ou STAT:VALUE, STAT parmi count, min, mean, median, p90, p99, max, sum, last, VALUE le numéro d&apos;une valeur à partir de 1 ou son libellé, et non « %2 »
</translation>
    </message>
    <message>
        <source>Error: %1 takes a duration from 1s to 366d (10m, 1h30m), not &apos;%2&apos;
</source>
        <comment>%1 is an option name; %2 what the user gave; keep 1s, 366d, 10m and 1h30m as they are</comment>
        <translation>Erreur : %1 prend une durée de 1s à 366d (10m, 1h30m), et non « %2 »
</translation>
    </message>
    <message>
        <source>Error: %1 takes a range TIME..TIME (either side may be left out, the first not after the second) or a build (build:-1 the last, build:1 the first), not &apos;%2&apos;
</source>
        <comment>%1 is an option name; %2 what the user gave; keep TIME..TIME, build:-1 and build:1 as they are</comment>
        <translation>Erreur : %1 prend un intervalle TIME..TIME (chaque côté peut être omis, le premier pas après le second) ou un build (build:-1 le dernier, build:1 le premier), et non « %2 »
</translation>
    </message>
    <message>
        <source>Error: %1 goes with --by=file or --every=PERIOD
</source>
        <comment>%1 is an option as written on the command line; do not translate --by=file and --every=PERIOD</comment>
        <translation>Erreur : %1 va avec --by=file ou --every=PERIOD
</translation>
    </message>
    <message>
        <source>Error: %1 needs --after=RANGE, the records to compare
</source>
        <comment>%1 is an option as written on the command line; do not translate --after=RANGE</comment>
        <translation>Erreur : %1 demande --after=RANGE, les enregistrements à comparer
</translation>
    </message>
    <message>
        <source>Error: %1 needs --before=RANGE, the records to compare with
</source>
        <comment>%1 is an option as written on the command line; do not translate --before=RANGE</comment>
        <translation>Erreur : %1 demande --before=RANGE, les enregistrements de référence
</translation>
    </message>
    <message>
        <source>Error: %1 goes with --builds or with --before and --after
</source>
        <comment>%1 is an option as written on the command line; do not translate --builds, --before and --after</comment>
        <translation>Erreur : %1 va avec --builds ou avec --before et --after
</translation>
    </message>
    <message>
        <source>Error: %1 cannot be combined with %2: a summary is per period or per file; for one file&apos;s periods use --file=NAME with --every
</source>
        <comment>%1 and %2 are options as written on the command line; do not translate --file=NAME and --every</comment>
        <translation>Erreur : %1 ne peut pas être combiné avec %2 : un résumé est par période ou par fichier ; pour les périodes d&apos;un fichier, utilisez --file=NAME avec --every
</translation>
    </message>
    <message>
        <source>Files in %1:
</source>
        <comment>above the per-file summary; %1 is the directory that every file shown lies below, left out of their names</comment>
        <translation>Fichiers dans %1 :
</translation>
    </message>
    <message>
        <source>Error: %1 goes with -metric=METRIC_ID; --html without a store reports every store of OBRAN_VLM_ROOT
</source>
        <comment>%1 is an option as written on the command line; do not translate -metric=METRIC_ID, --html and OBRAN_VLM_ROOT</comment>
        <translation>Erreur : %1 va avec -metric=METRIC_ID ; --html sans stockage fait le rapport de chaque stockage de OBRAN_VLM_ROOT
</translation>
    </message>
    <message>
        <source>; files in %1</source>
        <comment>added to a chart&apos;s subtitle; %1 is the directory that every file charted lies below, left out of their names</comment>
        <translation>; fichiers dans %1</translation>
    </message>
    <message>
        <source>it changed while it was read</source>
        <translation>il a changé pendant sa lecture</translation>
    </message>
    <message>
        <source>Error: %1 needs at least one end of its range: &apos;%2&apos; leaves out both (give TIME.., ..TIME, TIME..TIME or a build such as build:-1)
</source>
        <comment>%1 is an option name; %2 what the user gave; keep TIME.., ..TIME, TIME..TIME and build:-1 as they are</comment>
        <translation>Erreur : %1 demande au moins une borne à son intervalle : « %2 » omet les deux (donnez TIME.., ..TIME, TIME..TIME ou un build tel que build:-1)
</translation>
    </message>
    <message>
        <source>The DataBase file %1 has grown past 4 GiB (%2 bytes): its records beyond 4 GiB cannot be addressed by the store&apos;s 32-bit offsets, so --latest cannot be answered; run vlm_dump --check</source>
        <comment>%1 is a file name, %2 a number; do not translate --latest and vlm_dump --check</comment>
        <translation>Le fichier de base de données %1 a dépassé 4 Gio (%2 octets) : ses enregistrements au-delà de 4 Gio ne peuvent pas être adressés par les positions de 32 bits du stockage, donc --latest ne peut pas répondre ; lancez vlm_dump --check</translation>
    </message>
    <message>
        <source>a block device or a socket, which vlm_dump does not write</source>
        <comment>the reason a file is not written: what stands at its name</comment>
        <translation>un périphérique bloc ou une socket, que vlm_dump n&apos;écrit pas</translation>
    </message>
    <message>
        <source>%1; it belongs to user %2 and its directory is sticky, so only user %2 (with vlm_dump --repair) or root can remove it</source>
        <comment>follows &apos;lock file NAME&apos;; %1 describes the lock&apos;s holder, %2 is a user name; do not translate vlm_dump --repair</comment>
        <translation>%1 ; il appartient à l&apos;utilisateur %2 et son répertoire porte le bit collant (sticky), si bien que seuls l&apos;utilisateur %2 (avec vlm_dump --repair) ou root peuvent le supprimer</translation>
    </message>
    <message>
        <source>Not repaired: lock file %1 is %2</source>
        <comment>%1 is a file name; %2 describes the lock&apos;s holder</comment>
        <translation>Non réparé : le fichier de verrou %1 est %2</translation>
    </message>
    <message>
        <source>%1; it belongs to user %2 and its directory is sticky, so only user %2 (with vlm_dump --repair --break-lock) or root can remove it</source>
        <comment>follows &apos;lock file NAME&apos;; %1 describes the lock&apos;s holder, %2 is a user name; do not translate vlm_dump --repair --break-lock</comment>
        <translation>%1 ; il appartient à l&apos;utilisateur %2 et son répertoire porte le bit collant (sticky), si bien que seuls l&apos;utilisateur %2 (avec vlm_dump --repair --break-lock) ou root peuvent le supprimer</translation>
    </message>
    <message>
        <source>%1 answered with a redirect (HTTP %2) that names no target; it is not followed</source>
        <comment>%1 is a URL, %2 an HTTP status</comment>
        <translation>%1 a répondu par une redirection (HTTP %2) qui ne nomme aucune cible ; elle n&apos;est pas suivie</translation>
    </message>
    <message>
        <source>%1 answered with a redirect (HTTP %2) to %3, which is not followed: give --ship that URL if the engine is there</source>
        <comment>%1 is a URL, %2 an HTTP status, %3 the URL the answer names; do not translate --ship</comment>
        <translation>%1 a répondu par une redirection (HTTP %2) vers %3, qui n&apos;est pas suivie : donnez cette URL à --ship si le moteur s&apos;y trouve</translation>
    </message>
    <message>
        <source>older than its head takes</source>
        <comment>why Prometheus refused records</comment>
        <translation>plus anciens que ce que sa tête accepte</translation>
    </message>
    <message>
        <source>older than its out-of-order window</source>
        <comment>why Prometheus refused records</comment>
        <translation>plus anciens que sa fenêtre de désordre</translation>
    </message>
    <message>
        <source>older than the samples it holds of their series</source>
        <comment>why Prometheus refused records</comment>
        <translation>plus anciens que les échantillons qu&apos;il détient de leurs séries</translation>
    </message>
    <message>
        <source>another value at a time it holds of their series</source>
        <comment>why Prometheus refused records</comment>
        <translation>une autre valeur à un instant qu&apos;il détient de leurs séries</translation>
    </message>
    <message>
        <source>older than its retention policy keeps</source>
        <comment>why InfluxDB refused records</comment>
        <translation>plus anciens que ce que sa politique de rétention conserve</translation>
    </message>
    <message>
        <source>their fields hold values of another type</source>
        <comment>why InfluxDB refused records</comment>
        <translation>leurs champs contiennent des valeurs d&apos;un autre type</translation>
    </message>
    <message>
        <source>refused</source>
        <comment>why an engine refused records</comment>
        <translation>refusés</translation>
    </message>
    <message>
        <source>To keep them: let Prometheus take older samples (storage.tsdb.out_of_order_time_window in its configuration) before shipping again with another --state, or backfill the history: vlm_dump --openmetrics, then promtool tsdb create-blocks-from openmetrics</source>
        <comment>do not translate storage.tsdb.out_of_order_time_window, --state, vlm_dump --openmetrics and promtool tsdb create-blocks-from openmetrics</comment>
        <translation>Pour les garder : laissez Prometheus accepter des échantillons plus anciens (storage.tsdb.out_of_order_time_window dans sa configuration) avant d&apos;envoyer de nouveau avec un autre --state, ou chargez l&apos;historique après coup : vlm_dump --openmetrics, puis promtool tsdb create-blocks-from openmetrics</translation>
    </message>
    <message>
        <source>Another writer sends the same series to Prometheus: give this store&apos;s points their own names or user</source>
        <comment>what the user can do about duplicate samples</comment>
        <translation>Un autre écrivain envoie les mêmes séries à Prometheus : donnez aux points de ce stockage leurs propres noms ou utilisateur</translation>
    </message>
    <message>
        <source>To keep them: ship to a retention policy that keeps them (ALTER RETENTION POLICY)</source>
        <comment>do not translate ALTER RETENTION POLICY</comment>
        <translation>Pour les garder : envoyez vers une politique de rétention qui les conserve (ALTER RETENTION POLICY)</translation>
    </message>
    <message>
        <source>To keep them: ship to another database or measurement, where the fields hold integers</source>
        <comment>what the user can do about a field type conflict</comment>
        <translation>Pour les garder : envoyez vers une autre base ou une autre mesure, où les champs contiennent des entiers</translation>
    </message>
    <message>
        <source>Notice: --since plays no part for %1: its cursor %2 goes on from the records it shipped
</source>
        <comment>%1 is a store&apos;s name; %2 a file name; do not translate --since</comment>
        <translation>Remarque : --since ne joue aucun rôle pour %1 : son curseur %2 reprend après les enregistrements qu&apos;il a envoyés
</translation>
    </message>
    <message>
        <source>Warning: %1 records of %2 not shipped, the earliest at %3: %4 refused them for good as %5; the cursor moved past them
</source>
        <comment>%1 is a number; %2 a store&apos;s name; %3 a time stamp; %4 is Prometheus or InfluxDB; %5 says why</comment>
        <translation>Avertissement : %1 enregistrements de %2 non envoyés, le plus ancien à %3 : %4 les a refusés définitivement, %5 ; le curseur est passé au-delà
</translation>
    </message>
    <message>
        <source>Notice: %1 answered &apos;%2&apos;. %3
</source>
        <comment>%1 is Prometheus or InfluxDB; %2 its own words (not translated); %3 what the user can do</comment>
        <translation>Remarque : %1 a répondu « %2 ». %3
</translation>
    </message>
    <message>
        <source>Notice: %1 records of %2 before --since not shipped; the cursor moved past them
</source>
        <comment>%1 is a number; %2 a store&apos;s name; do not translate --since</comment>
        <translation>Remarque : %1 enregistrements de %2 antérieurs à --since non envoyés ; le curseur est passé au-delà
</translation>
    </message>
    <message>
        <source>
Shipping to a time-series engine:
  vlm_dump -metric=METRIC_ID ... | STORE.vlm --ship=URL --to=ENGINE [OPTION...]
  --ship=URL         send the records not yet shipped to the engine at URL
                     (Prometheus: its remote write receiver, as
                     http://host:9090/api/v1/write; InfluxDB 1.x: its /write
                     URL with db=), in batches, at millisecond time stamps,
                     moving the store&apos;s cursor after each batch accepted
  --to=ENGINE        with --ship: prometheus or influxdb
  --state=DIR        with --ship: the directory of the cursors (default:
                     .vlm-ship beside the store&apos;s files)
  --batch=N          with --ship: at most N points a request (default 2000 for
                     Prometheus, 5000 for InfluxDB)
  --timeout=N        with --ship: wait at most N seconds for each answer
                     (default 30); each batch is tried 3 times
  --quiet            with --ship: print nothing but warnings and errors
  --since=TIME       with --ship: where a cursor without a position starts
With --ship the exit status is 0 when records were shipped, 6 when the engine
refused some for good (counted; the cursor moved past them), 3 when nothing
was new, 4 when the engine refused a batch otherwise, 5 when it could not be
reached (the cursor stays before the batch), 1 when the store or the cursor
could not be read or written.
</source>
        <comment>Please do not translate option names, URLs and the words prometheus and influxdb</comment>
        <translation>
Envoi à un moteur de séries temporelles :
  vlm_dump -metric=METRIC_ID ... | STORE.vlm --ship=URL --to=ENGINE [OPTION...]
  --ship=URL         envoie les enregistrements pas encore envoyés au moteur à
                     l&apos;URL (Prometheus : son récepteur remote write, comme
                     http://host:9090/api/v1/write ; InfluxDB 1.x : son URL
                     /write avec db=), par lots, horodatés à la milliseconde,
                     en avançant le curseur du stockage après chaque lot accepté
  --to=ENGINE        avec --ship : prometheus ou influxdb
  --state=DIR        avec --ship : le répertoire des curseurs (par défaut :
                     .vlm-ship à côté des fichiers du stockage)
  --batch=N          avec --ship : au plus N points par requête (par défaut 2000
                     pour Prometheus, 5000 pour InfluxDB)
  --timeout=N        avec --ship : attend au plus N secondes chaque réponse
                     (30 par défaut) ; chaque lot est essayé 3 fois
  --quiet            avec --ship : n&apos;affiche que les avertissements et erreurs
  --since=TIME       avec --ship : où commence un curseur qui n&apos;a pas de position
Avec --ship, le code de sortie est 0 quand des enregistrements ont été envoyés,
6 quand le moteur en a refusé définitivement (comptés ; le curseur est passé
au-delà), 3 quand rien n&apos;était nouveau, 4 quand le moteur a refusé un lot
autrement, 5 quand il n&apos;a pas pu être joint (le curseur reste avant le lot),
1 quand le stockage ou le curseur n&apos;a pas pu être lu ou écrit.
</translation>
    </message>
    <message>
        <source>
  vlm_dump --ship=URL --to=ENGINE [OPTION...]
With no store named, --ship ships every store directly in OBRAN_VLM_ROOT, as
--list finds them, one after the other, each with its own cursor. The exit
status is then 1 when a store could not be read (the others are shipped), else
4 when the engine refused a batch, else 5 when it could not be reached (the
stores after that one are left for the next run), else 6 when it refused
records for good, else 0 when records were shipped, else 3.
</source>
        <comment>Please do not translate option names, OBRAN_VLM_ROOT and the words URL, ENGINE and OPTION</comment>
        <translation>
  vlm_dump --ship=URL --to=ENGINE [OPTION...]
Sans stockage nommé, --ship envoie chaque stockage directement dans
OBRAN_VLM_ROOT, tels que --list les trouve, l&apos;un après l&apos;autre, chacun avec
son propre curseur. Le code de sortie est alors 1 quand un stockage n&apos;a pas pu
être lu (les autres sont envoyés), sinon 4 quand le moteur a refusé un lot,
sinon 5 quand il n&apos;a pas pu être joint (les stockages suivants sont laissés
pour la prochaine exécution), sinon 6 quand il a refusé définitivement des
enregistrements, sinon 0 quand des enregistrements ont été envoyés, sinon 3.
</translation>
    </message>
</context>
<context>
    <name>Error</name>
    <message>
        <source>
Error: Invalid parameter count!
</source>
        <translation>
Erreur : nombre de paramètres invalide !
</translation>
    </message>
    <message>
        <source>Usage: vlm_add -metric=METRIC_ID [-file=FILE_NAME] [-user=USER_NAME] VAL1 VAL2  ... VALn

</source>
        <comment>Please do not translate option names no vlm_add</comment>
        <translation>Utilisation : vlm_add -metric=METRIC_ID [-file=FILE_NAME] [-user=USER_NAME] VAL1 VAL2  ... VALn

</translation>
    </message>
    <message>
        <source>Error: Too many values on command line
</source>
        <translation>Erreur : trop de valeurs sur la ligne de commande
</translation>
    </message>
    <message>
        <source>Error: value number %1 is invalid
</source>
        <comment>%1 is the position of the value in command line</comment>
        <translation>Erreur : la valeur numéro %1 est invalide
</translation>
    </message>
    <message>
        <source>Error: -metric= option must be provided
</source>
        <translation>Erreur : l&apos;option -metric= est obligatoire
</translation>
    </message>
    <message>
        <source>Unable to allocate memory</source>
        <translation>Impossible d&apos;allouer de la mémoire</translation>
    </message>
    <message>
        <source>Unable to create VLM file</source>
        <translation>Impossible de créer le fichier VLM</translation>
    </message>
    <message>
        <source>Unable to write in Index file</source>
        <translation>Impossible d&apos;écrire dans le fichier d&apos;index</translation>
    </message>
    <message>
        <source>Unable to write fail in Index file</source>
        <translation>Échec d&apos;écriture dans le fichier d&apos;index</translation>
    </message>
    <message>
        <source>Unable to create DataBase file</source>
        <translation>Impossible de créer le fichier de base de données</translation>
    </message>
    <message>
        <source>Unable to write in DataBase file</source>
        <translation>Impossible d&apos;écrire dans le fichier de base de données</translation>
    </message>
    <message>
        <source>Unable write in DataBase file</source>
        <translation>Écriture impossible dans le fichier de base de données</translation>
    </message>
    <message>
        <source>Unable to close Index file</source>
        <translation>Impossible de fermer le fichier d&apos;index</translation>
    </message>
    <message>
        <source>Unable close DataBase file</source>
        <translation>Fermeture impossible du fichier de base de données</translation>
    </message>
    <message>
        <source>Unable to open DataBase file</source>
        <translation>Impossible d&apos;ouvrir le fichier de base de données</translation>
    </message>
    <message>
        <source>Reposition in DataBase file fail</source>
        <translation>Échec du positionnement dans le fichier de base de données</translation>
    </message>
    <message>
        <source>DataBase file is full: a record cannot start beyond 4 GiB</source>
        <translation>Le fichier de base de données est plein : un enregistrement ne peut pas commencer au-delà de 4 Gio</translation>
    </message>
    <message>
        <source>Unable to update DataBase file</source>
        <translation>Impossible de mettre à jour le fichier de base de données</translation>
    </message>
    <message>
        <source>Unable to read DataBase file</source>
        <translation>Impossible de lire le fichier de base de données</translation>
    </message>
    <message>
        <source>Unable to close DataBase</source>
        <translation>Impossible de fermer la base de données</translation>
    </message>
    <message>
        <source>Unable to open index file</source>
        <translation>Impossible d&apos;ouvrir le fichier d&apos;index</translation>
    </message>
    <message>
        <source>Unable to read index file</source>
        <translation>Impossible de lire le fichier d&apos;index</translation>
    </message>
    <message>
        <source>Unable to update Index File</source>
        <translation>Impossible de mettre à jour le fichier d&apos;index</translation>
    </message>
    <message>
        <source>File is currently in use.
  Please break
      or wait until previous task has finished
      or remove file: %1</source>
        <comment>%1 is a file name</comment>
        <translation>Le fichier est en cours d&apos;utilisation.
  Veuillez interrompre
      ou attendre la fin de la tâche précédente
      ou supprimer le fichier : %1</translation>
    </message>
    <message>
        <source>User break.
  File is still in use.
  Please wait until previous task has finished
      or remove file: %1</source>
        <comment>%1 is a file name</comment>
        <translation>Interruption par l&apos;utilisateur.
  Le fichier est toujours utilisé.
  Veuillez attendre la fin de la tâche précédente
      ou supprimer le fichier : %1</translation>
    </message>
    <message>
        <source>File is now available</source>
        <translation>Le fichier est maintenant disponible</translation>
    </message>
    <message>
        <source>OBRAN_VLM_ROOT is not set!</source>
        <comment>OBRAN_VLM_ROOT is an environment variable name</comment>
        <translation>OBRAN_VLM_ROOT n&apos;est pas défini !</translation>
    </message>
    <message>
        <source>OBRAN_VLM_ROOT directory does not exist: %1</source>
        <comment>%1 is a directory name</comment>
        <translation>Le répertoire OBRAN_VLM_ROOT n&apos;existe pas : %1</translation>
    </message>
    <message>
        <source>Unable to get User name
</source>
        <translation>Impossible d&apos;obtenir le nom d&apos;utilisateur
</translation>
    </message>
    <message>
        <source>Too many measure sub values</source>
        <translation>Trop de sous-valeurs de mesure</translation>
    </message>
    <message>
        <source>Cannot open file :%1
</source>
        <comment>%1 is a file name</comment>
        <translation>Impossible d&apos;ouvrir le fichier :%1
</translation>
    </message>
    <message>
        <source>Reason is : %1
</source>
        <comment>%1 is a system message</comment>
        <translation>Raison : %1
</translation>
    </message>
    <message>
        <source>Error unlocking transaction</source>
        <translation>Erreur lors du déverrouillage de la transaction</translation>
    </message>
    <message>
        <source>Index file was missing; it was rebuilt from the DataBase file</source>
        <translation>Le fichier d&apos;index manquait ; il a été reconstruit à partir du fichier de base de données</translation>
    </message>
    <message>
        <source>DataBase file ended in a partial record; the partial record was cut off</source>
        <translation>Le fichier de base de données se terminait par un enregistrement partiel ; celui-ci a été retiré</translation>
    </message>
    <message>
        <source>Index file pointed to records it does not own; it was rebuilt from the DataBase file</source>
        <translation>Le fichier d&apos;index désignait des enregistrements qui ne lui correspondaient pas ; il a été reconstruit à partir du fichier de base de données</translation>
    </message>
    <message>
        <source>The store held no complete record; it was created afresh</source>
        <translation>Le stockage ne contenait aucun enregistrement complet ; il a été recréé</translation>
    </message>
    <message>
        <source>Unable to rebuild Index file</source>
        <translation>Impossible de reconstruire le fichier d&apos;index</translation>
    </message>
    <message>
        <source>Lock file %1 was left by process %2, which has ended; the lock, %3 s old, was taken over</source>
        <comment>%1 is a file name, %2 a process id, %3 a number of seconds</comment>
        <translation>Le fichier de verrou %1 a été laissé par le processus %2, qui s&apos;est terminé ; le verrou, vieux de %3 s, a été repris</translation>
    </message>
    <message>
        <source>The rebuilt index %1 could not keep the owner and group of the store</source>
        <comment>%1 is a file name</comment>
        <translation>L&apos;index reconstruit %1 n&apos;a pas pu garder le propriétaire et le groupe du stockage</translation>
    </message>
    <message>
        <source>not a regular file (a FIFO, socket or device)</source>
        <translation>ce n&apos;est pas un fichier ordinaire (FIFO, socket ou périphérique)</translation>
    </message>
    <message>
        <source>the lock file name is a symbolic link, which a lock is never made through</source>
        <translation>le nom du fichier de verrou est un lien symbolique, à travers lequel aucun verrou n&apos;est jamais créé</translation>
    </message>
    <message>
        <source>The store of metric %1 and user %2 would lie outside OBRAN_VLM_ROOT: a name may not hold a &quot;..&quot; path component or start with &quot;/&quot;</source>
        <comment>%1 is a metric, %2 a user name; OBRAN_VLM_ROOT is an environment variable name</comment>
        <translation>Le stockage de la métrique %1 et de l&apos;utilisateur %2 serait hors de OBRAN_VLM_ROOT : un nom ne peut contenir de composant de chemin &quot;..&quot; ni commencer par &quot;/&quot;</translation>
    </message>
    <message>
        <source>The store of metric %1 and user %2 would be reached through the symbolic link %3: the directories of a store below OBRAN_VLM_ROOT may not be links</source>
        <comment>%1 is a metric, %2 a user name, %3 a file name; OBRAN_VLM_ROOT is an environment variable name</comment>
        <translation>Le stockage de la métrique %1 et de l&apos;utilisateur %2 serait atteint par le lien symbolique %3 : les répertoires d&apos;un stockage sous OBRAN_VLM_ROOT ne peuvent pas être des liens</translation>
    </message>
    <message>
        <source>Lock file %1 cannot be opened by this user (%2), so whether its holder has ended cannot be judged here; this run waits until it is removed</source>
        <comment>%1 is a file name, %2 a system message</comment>
        <translation>Le fichier de verrou %1 ne peut pas être ouvert par cet utilisateur (%2), donc on ne peut pas juger ici si son détenteur est terminé ; cette exécution attend qu&apos;il soit supprimé</translation>
    </message>
    <message>
        <source>OBRAN_VLM_WAIT is not a number of seconds: %1</source>
        <comment>OBRAN_VLM_WAIT is an environment variable name; %1 is its value</comment>
        <translation>OBRAN_VLM_WAIT n&apos;est pas un nombre de secondes : %1</translation>
    </message>
    <message>
        <source>Gave up waiting for lock file %1 after %2 s (OBRAN_VLM_WAIT): the measure was not stored</source>
        <comment>%1 is a file name, %2 a number of seconds; OBRAN_VLM_WAIT is an environment variable name</comment>
        <translation>Abandon de l&apos;attente du fichier de verrou %1 après %2 s (OBRAN_VLM_WAIT) : la mesure n&apos;a pas été enregistrée</translation>
    </message>
    <message>
        <source>Lock file %1 was removed or replaced by another process while this run held it: the store may have had two writers at once (check it with vlm_dump --check); a lock file must never be removed by hand</source>
        <comment>%1 is a file name; vlm_dump --check is a command</comment>
        <translation>Le fichier de verrou %1 a été supprimé ou remplacé par un autre processus pendant que cette exécution le tenait : le stockage a pu avoir deux écrivains à la fois (vérifiez-le avec vlm_dump --check) ; un fichier de verrou ne doit jamais être supprimé à la main</translation>
    </message>
    <message>
        <source>File %1 was not added to the names catalogue %2 (%3); the measure is stored</source>
        <comment>%1 and %2 are file names, %3 the reason (a system message)</comment>
        <translation>Le fichier %1 n&apos;a pas été ajouté au catalogue des noms %2 (%3) ; la mesure est enregistrée</translation>
    </message>
    <message>
        <source>the file has other hard links</source>
        <translation>le fichier a d&apos;autres liens physiques</translation>
    </message>
    <message>
        <source>Warning: file %1 has the same file key %2 as %3 in this store: their measures are merged, and the running totals count only the latest value of either</source>
        <comment>%1 is a file name, %2 a file key, %3 file names joined by |</comment>
        <translation>Avertissement : le fichier %1 a la même clé de fichier %2 que %3 dans ce stockage : leurs mesures sont confondues, et les totaux cumulés ne comptent que la dernière valeur de l&apos;un ou de l&apos;autre</translation>
    </message>
    <message>
        <source>another file</source>
        <translation>un autre fichier</translation>
    </message>
    <message>
        <source>Lock file %1 was left by process %2, which has ended, but this user cannot remove it: it belongs to user %3 and its directory is sticky; only user %3 (with vlm_dump --repair) or root can remove it</source>
        <comment>%1 is a file name, %2 a process id, %3 a user name; vlm_dump --repair is a command</comment>
        <translation>Le fichier de verrou %1 a été laissé par le processus %2, qui s&apos;est terminé, mais cet utilisateur ne peut pas le supprimer : il appartient à l&apos;utilisateur %3 et son répertoire porte le bit collant (sticky) ; seuls l&apos;utilisateur %3 (avec vlm_dump --repair) ou root peuvent le supprimer</translation>
    </message>
    <message>
        <source>Gave up on lock file %1, which this user cannot take over: the measure was not stored (OBRAN_VLM_WAIT=SECONDS waits that long for it to be removed)</source>
        <comment>%1 is a file name; OBRAN_VLM_WAIT is an environment variable name, SECONDS stands for a number</comment>
        <translation>Abandon du fichier de verrou %1, que cet utilisateur ne peut pas reprendre : la mesure n&apos;a pas été enregistrée (OBRAN_VLM_WAIT=SECONDES attend ce temps qu&apos;il soit supprimé)</translation>
    </message>
</context>
<context>
    <name>Error Display</name>
    <message>
        <source>%1 - Velmora: %2
</source>
        <comment>%1 is the product name; %2 the error message</comment>
        <translation>%1 - Velmora : %2
</translation>
    </message>
</context>
<context>
    <name>Fatal Error</name>
    <message>
        <source>No memory left</source>
        <comment>program failed on memory allocation</comment>
        <translation>Plus de mémoire disponible</translation>
    </message>
    <message>
        <source>Maybe this Coverage Trace file has been generated using an older version of the Corvane</source>
        <translation>Ce fichier de trace de couverture a peut-être été généré par une ancienne version de Corvane</translation>
    </message>
    <message>
        <source>Bad hexadecimal number while reading file %1: %2
Description:
 The instrumentation ID numbers are dumped as hexadecimal numbers in the RIR file.
 This message indicates that the obrancov program was expecting to read a hexadecimal number but found characters outside the 0-9a-f range of the hexadecimal number.
 Usually a sign of a corrupted RIR file.</source>
        <comment>%1 is the file name and %2 the input causing the error</comment>
        <translation>Nombre hexadécimal incorrect lors de la lecture du fichier %1 : %2
Description :
 Les numéros d&apos;identification de l&apos;instrumentation sont écrits en hexadécimal dans le fichier RIR.
 Ce message indique que le programme obrancov attendait un nombre hexadécimal mais a trouvé des caractères hors de l&apos;intervalle 0-9a-f des nombres hexadécimaux.
 C&apos;est généralement le signe d&apos;un fichier RIR corrompu.</translation>
    </message>
</context>
<context>
    <name>Internal Error</name>
    <message>
        <source>Please, contact your support</source>
        <translation>Veuillez contacter votre support</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Unknown option &apos;%1&apos;.</source>
        <translation>Option inconnue &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>Unknown options: %1.</source>
        <translation>Options inconnues : %1.</translation>
    </message>
</context>
<context>
    <name>Store Check</name>
    <message>
        <source>DataBase file ends in a partial record at byte %1</source>
        <translation>Le fichier de base de données se termine par un enregistrement partiel à l&apos;octet %1</translation>
    </message>
    <message>
        <source>Index file ends in a partial entry at byte %1</source>
        <translation>Le fichier d&apos;index se termine par une entrée partielle à l&apos;octet %1</translation>
    </message>
    <message>
        <source>Index entry at byte %1 for key %2 points past the end of the DataBase file (offset %3)</source>
        <translation>L&apos;entrée d&apos;index à l&apos;octet %1 pour la clé %2 pointe au-delà de la fin du fichier de base de données (position %3)</translation>
    </message>
    <message>
        <source>Index entry at byte %1 for key %2 points between two records (offset %3)</source>
        <translation>L&apos;entrée d&apos;index à l&apos;octet %1 pour la clé %2 pointe entre deux enregistrements (position %3)</translation>
    </message>
    <message>
        <source>Index entry at byte %1 for key %2 points to a record of key %3 (offset %4)</source>
        <translation>L&apos;entrée d&apos;index à l&apos;octet %1 pour la clé %2 pointe vers un enregistrement de la clé %3 (position %4)</translation>
    </message>
    <message>
        <source>Index entry at byte %1 for key %2 points to offset %3, not to the key&apos;s latest record at offset %4</source>
        <translation>L&apos;entrée d&apos;index à l&apos;octet %1 pour la clé %2 pointe vers la position %3 et non vers le dernier enregistrement de la clé, à la position %4</translation>
    </message>
    <message>
        <source>Key %1 has no index entry (latest record at offset %2)</source>
        <translation>La clé %1 n&apos;a pas d&apos;entrée d&apos;index (dernier enregistrement à la position %2)</translation>
    </message>
    <message>
        <source>Index entry at byte %1 repeats key %2</source>
        <translation>L&apos;entrée d&apos;index à l&apos;octet %1 répète la clé %2</translation>
    </message>
    <message>
        <source>Record at offset %1 (key %2): running total %3 is %4 where a replay gives %5</source>
        <translation>Enregistrement à la position %1 (clé %2) : le total cumulé %3 vaut %4 alors que la relecture donne %5</translation>
    </message>
    <message>
        <source>Warning: the key table %1 does not agree with the index; the next vlm_add rebuilds it</source>
        <comment>%1 is a file name; do not translate vlm_add</comment>
        <translation>Avertissement : la table des clés %1 ne concorde pas avec l&apos;index ; le prochain vlm_add la reconstruit</translation>
    </message>
    <message>
        <source>Removed the key table %1: it did not agree with the index; the next vlm_add rebuilds it</source>
        <comment>%1 is a file name; do not translate vlm_add</comment>
        <translation>Table des clés %1 supprimée : elle ne concordait pas avec l&apos;index ; le prochain vlm_add la reconstruit</translation>
    </message>
</context>
<context>
    <name>Store Reader</name>
    <message>
        <source>Unable to open %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Impossible d&apos;ouvrir %1 : %2</translation>
    </message>
    <message>
        <source>Unable to read %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Impossible de lire %1 : %2</translation>
    </message>
</context>
<context>
    <name>Store Repair</name>
    <message>
        <source>Unable to rewrite the running totals of %1: %2</source>
        <comment>%1 is a file name; %2 a system message</comment>
        <translation>Impossible de réécrire les totaux cumulés de %1 : %2</translation>
    </message>
</context>
<context>
    <name>User Error</name>
    <message>
        <source>Number overflow while reading file %1</source>
        <comment>%1 is the file name</comment>
        <translation>Dépassement de capacité numérique lors de la lecture du fichier %1</translation>
    </message>
</context>
<context>
    <name>User Warning</name>
    <message>
        <source>Cannot append to Ardane Log File: %1 %2</source>
        <comment>%1: is the log file name
%2 a system error message</comment>
        <translation>Impossible d&apos;écrire à la suite du fichier journal Ardane : %1 %2</translation>
    </message>
</context>
</TS>
