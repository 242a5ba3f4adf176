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
